// The peer of bench_pinyin: the same keystrokes typed into librime with the
// luna_pinyin schema through its public C API. Each key is timed from the call
// that hands it over to the end of what a front-end does with the answer:
// taking the committed text, when there is one, and the candidate page on
// show (composition and menu). A composition left open when the next word
// begins (a digit chose a part of it) is cleared with Escape, as a typist
// would; that key is timed too.
//   bench_rime [stream directory] [keys] [mixed|words|phrases]
// The engine's user data (its learnt words and its build of the schema) go to
// a fresh directory under $TMPDIR, removed at the end.
#include <rime_api.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bench_pinyin/key_stream.h"

namespace {

constexpr int keysym_backspace = 0xFF08;
constexpr int keysym_escape = 0xFF1B;

int keysym_of(char c) { return c == '\b' ? keysym_backspace : static_cast<unsigned char>(c); }

// The work of a front-end after each key: the commit, if any, and the page.
// Returns the number of candidates on the page, so nothing is optimised away.
int take_answer(RimeApi* rime, RimeSessionId session, size_t& committed) {
    RIME_STRUCT(RimeCommit, commit);
    if (rime->get_commit(session, &commit)) {
        if (commit.text) ++committed;
        rime->free_commit(&commit);
    }
    RIME_STRUCT(RimeContext, context);
    int shown = 0;
    if (rime->get_context(session, &context)) {
        shown = context.menu.num_candidates;
        rime->free_context(&context);
    }
    return shown;
}

bool composing(RimeApi* rime, RimeSessionId session) {
    RIME_STRUCT(RimeStatus, status);
    bool open = false;
    if (rime->get_status(session, &status)) {
        open = status.is_composing;
        rime->free_status(&status);
    }
    return open;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string streams = argc > 1 && argv[1][0] ? argv[1] : HX_SOURCE_DIR "/../shared/bench";
    const size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    const std::string kind = argc > 3 ? argv[3] : "mixed";
    const std::vector<bench::StreamKey> keys =
        bench::load_stream(streams, kind, count, "bench_rime");
    if (keys.empty()) return 1;

    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "bench-rime-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("bench_rime: mkdtemp");
        return 1;
    }
    const std::string user_dir = pattern;

    RimeApi* rime = rime_get_api();
    RIME_STRUCT(RimeTraits, traits);
    traits.shared_data_dir = "/usr/share/rime-data";
    traits.user_data_dir = user_dir.c_str();
    traits.distribution_name = "bench";
    traits.distribution_code_name = "bench";
    traits.distribution_version = "1";
    traits.app_name = "rime.bench";
    traits.min_log_level = 2;
    traits.log_dir = user_dir.c_str();
    rime->setup(&traits);
    rime->initialize(&traits);
    if (rime->start_maintenance(True)) rime->join_maintenance_thread();

    RimeSessionId session = rime->create_session();
    if (!session || !rime->select_schema(session, "luna_pinyin")) {
        std::fprintf(stderr, "bench_rime: luna_pinyin does not load (rime-data-luna-pinyin)\n");
        rime->finalize();
        fs::remove_all(user_dir);
        return 1;
    }
    // Simplified characters, as our method offers them.
    rime->set_option(session, "simplification", True);

    std::vector<uint64_t> times;
    times.reserve(keys.size());
    size_t committed = 0, clearing = 0;
    long shown = 0;
    const uint64_t start = bench::now_ns();
    for (const bench::StreamKey& k : keys) {
        if (k.word_start && composing(rime, session)) {
            const uint64_t t0 = bench::now_ns();
            rime->process_key(session, keysym_escape, 0);
            shown += take_answer(rime, session, committed);
            times.push_back(bench::now_ns() - t0);
            ++clearing;
        }
        const uint64_t t0 = bench::now_ns();
        rime->process_key(session, keysym_of(k.c), 0);
        shown += take_answer(rime, session, committed);
        times.push_back(bench::now_ns() - t0);
    }
    const uint64_t total = bench::now_ns() - start;

    bench::print_key_times(times, total);
    std::printf("commits %zu, compositions cleared by Escape %zu, candidates shown %ld\n",
                committed, clearing, shown);
    rime->destroy_session(session);
    rime->finalize();
    fs::remove_all(user_dir);
    return 0;
}
