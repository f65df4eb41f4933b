// Every folder is a library that stands only on the folders below it: the
// programs on the runtime and the card libraries, the runtime on the settings
// and the platform. A project include ("folder/file.h") that reaches outside
// a folder's list is a dependency pointing the wrong way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FolderRule {
    const char* folder;
    std::set<std::string> may_include;  // folders other than its own
};

const std::vector<FolderRule>& rules() {
    static const std::vector<FolderRule> table = {
        {"platform", {}},
        {"settings", {}},
        {"std", {"platform"}},
        {"cards", {"platform"}},
        {"runtime/core", {"platform", "settings"}},
        {"runtime/input", {"platform", "settings", "runtime/core"}},
        {"runtime/dict", {"platform", "settings", "runtime/core"}},
        {"runtime/ime", {"platform", "settings", "runtime/core", "runtime/input", "runtime/dict"}},
        {"runtime/ui",
         {"platform", "settings", "runtime/core", "runtime/input", "runtime/dict", "runtime/ime"}},
        {"runtime/print",
         {"platform", "settings", "runtime/core", "runtime/input", "runtime/dict", "runtime/ime",
          "runtime/ui"}},
        {"exchange", {"platform", "cards", "runtime/core", "runtime/dict"}},
        {"cli", {"platform", "cards", "exchange", "runtime/core", "runtime/dict"}},
        {"addressbook",
         {"platform", "settings", "cards", "exchange", "runtime/core", "runtime/input",
          "runtime/dict", "runtime/ime", "runtime/ui", "runtime/print"}},
        {"config", {"platform", "settings", "std"}},
    };
    return table;
}

// The folder an include names: the longest folder of the table it starts with.
std::string folder_of(const std::string& include) {
    std::string best;
    for (const FolderRule& rule : rules()) {
        std::string f = rule.folder;
        if (include.compare(0, f.size() + 1, f + "/") == 0 && f.size() > best.size()) best = f;
    }
    return best;
}

TEST(FolderRules, EveryIncludePointsDownward) {
    const fs::path top = HX_SOURCE_DIR;
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> wrong;
    size_t files = 0;
    for (const FolderRule& rule : rules()) {
        const fs::path dir = top / rule.folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include_line)) continue;
                const std::string target = folder_of(m[1].str());
                if (target.empty() || target == rule.folder) continue;
                if (rule.may_include.count(target) == 0) {
                    wrong.push_back(fs::relative(entry.path(), top).string() + ":" +
                                    std::to_string(number) + ": " + m[1].str());
                }
            }
        }
    }
    EXPECT_GT(files, 100u);
    for (const std::string& w : wrong) ADD_FAILURE() << w;
}

}  // namespace
