// Checks our hand-written text data files and puts them into the program
// directory with DOS line ends:
//   tolerate.dic  every line of sounds must give pairs (no unknown sound)
//   SUPER.VGA     every chip-set line must begin with the two numbers AX BX
// Usage: hx_textdata OUT_DIR tolerate.dic SUPER.VGA
#include <cstdlib>
#include <string>

#include "runtime/dict/tolerance.h"
#include "tools/common/output.h"
#include "tools/common/source.h"

namespace {

// Each checker reads its source line by line and returns the whole text with every line ending in
// CR LF, or reports the first line that breaks the format. The code after a fail call relies on
// that call not returning. Both texts are checked before either is written.
std::string checked_tolerance(const std::string& path) {
    tools::SourceFile src = tools::read_source(path);
    tools::LineReader lines(src);
    std::string out;
    std::string_view line;
    while (lines.next(line)) {
        if (line.size() > static_cast<std::size_t>(dict::kToleranceLineMax) - 2) {
            lines.fail("longer than the runtime reads at once");
        }
        // Lines that don't start with a lowercase letter, empty ones included, are copied
        // unchecked.
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
            std::string_view rest = line;
            int source = 0;
            int tokens = 0;
            while (!rest.empty()) {
                // A sound is a run of a-z and anything else separates: "z=zh" gives "z", then
                // "zh".
                std::size_t b = 0;
                while (b < rest.size() && !(rest[b] >= 'a' && rest[b] <= 'z')) ++b;
                std::size_t e = b;
                while (e < rest.size() && rest[e] >= 'a' && rest[e] <= 'z') ++e;
                // Separators after the last sound leave an empty run, which must not be
                // classified.
                if (e == b) break;
                std::string_view tok = rest.substr(b, e - b);
                int cls = dict::tolerance_class(tok);
                if (cls == dict::kTokenNone)
                    lines.fail("\"" + std::string(tok) + "\" is neither an initial nor a final");
                if (tokens == 0) {
                    // The first sound fixes the side for the line; later ones are compared by the
                    // sign of their class only.
                    source = cls;
                } else if ((source >= 0) != (cls >= 0)) {
                    lines.fail(
                        "\"" + std::string(tok) +
                        "\" does not pair an initial with an initial or a final with a final");
                }
                ++tokens;
                rest.remove_prefix(e);
            }
            // The count includes the first sound, so two tokens make one pair.
            if (tokens < 2) lines.fail("a sound needs at least one alternative");
        }
        out.append(line);
        out += "\r\n";
    }
    return out;
}

std::string checked_super_vga(const std::string& path) {
    tools::SourceFile src = tools::read_source(path);
    tools::LineReader lines(src);
    std::string out;
    std::string_view line;
    int chip_sets = 0;
    while (lines.next(line)) {
        if (line.size() > 117) lines.fail("longer than the configuration program reads at once");
        // Lines starting with '*' pass unchecked, but an empty line enters this branch and fails,
        // having no number.
        if (line.empty() || line[0] != '*') {
            // The configuration program reads the two numbers with "%i %i".
            std::string s(line);
            char* end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-zero octal, as %i does. In "0x29 0", end
            // stops after 0x29 and end2 after the 0; with no second number end2 equals end.
            std::strtol(s.c_str(), &end, 0);
            char* end2 = nullptr;
            if (end != s.c_str()) std::strtol(end, &end2, 0);
            if (end == s.c_str() || end2 == end)
                lines.fail("a chip-set line begins with AX and BX");
            ++chip_sets;
        }
        out.append(line);
        out += "\r\n";
    }
    if (chip_sets == 0) tools::fail_at(path, 0, "no chip-set line");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 4) tools::fail("usage: hx_textdata OUT_DIR tolerate.dic SUPER.VGA");
    std::string out_dir = argv[1];
    std::string tolerance = checked_tolerance(argv[2]);
    std::string super_vga = checked_super_vga(argv[3]);
    tools::write_file_atomic(out_dir + "/tolerate.dic", tolerance);
    tools::write_file_atomic(out_dir + "/SUPER.VGA", super_vga);
    return 0;
}
