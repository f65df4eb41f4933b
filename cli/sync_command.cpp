// hxcardctl sync: the cards of the directory and a vdir made alike both ways,
// and with --vdirsyncer the whole round with the server: this sync, one
// vdirsyncer sync, and this sync again when vdirsyncer changed the vdir.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cards/card_store.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"
#include "exchange/vdir.h"
#include "exchange/vdir_sync.h"
#include "platform/safe_save.h"

namespace cli {
namespace {

using Kind = exchange::SyncChange::Kind;

const char* what_happened(Kind kind) {
    switch (kind) {
    case Kind::added_here: return "added here";
    case Kind::changed_here: return "changed here";
    case Kind::deleted_here: return "deleted here";
    case Kind::restored_here: return "restored here (deleted here, changed in the vdir)";
    case Kind::added_to_vdir: return "added to the vdir";
    case Kind::changed_in_vdir: return "changed in the vdir";
    case Kind::deleted_from_vdir: return "deleted from the vdir";
    case Kind::sent_again: return "sent again (deleted in the vdir, edited here)";
    case Kind::conflict: return "conflict";
    case Kind::left_alone: return "left alone";
    case Kind::held_back: return "put back as it was";
    }
    return "";
}

// 1 gives "1 change"; 0 and 2 give "0 changes" and "2 changes".
std::string count_of(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// vdirsyncer sync, started without a shell; its messages go to standard
// error, and the last of them are kept in `said` to be looked into.
pc::Dos::ProgramEnd run_vdirsyncer(pc::Dos& dos, const std::optional<std::string>& config,
                                   const std::vector<std::string>& pairs, std::string& said) {
    std::vector<std::string> args;
    if (config) {
        args.push_back("--config");
        args.push_back(*config);
    }
    args.push_back("sync");
    args.insert(args.end(), pairs.begin(), pairs.end());
    said.clear();
    constexpr size_t kept_bytes = 1 << 16;
    return dos.run_program("vdirsyncer", args, [&said](const char* bytes, size_t count) {
        std::fwrite(bytes, 1, count, stderr);
        said.append(bytes, count);
        if (said.size() > 2 * kept_bytes) said.erase(0, said.size() - kept_bytes);
    });
}

bool succeeded(const pc::Dos::ProgramEnd& end) {
    return end.how == pc::Dos::ProgramEnd::How::exited && end.number == 0;
}

std::string vdirsyncer_failed(const pc::Dos::ProgramEnd& end) {
    using How = pc::Dos::ProgramEnd::How;
    switch (end.how) {
    case How::not_started: break;
    case How::exited:
        return "vdirsyncer sync failed (exit code " + std::to_string(end.number) + ")";
    case How::signalled: {
        const char* name = ::sigabbrev_np(end.number);
        return "vdirsyncer sync was started and ended by signal " + std::to_string(end.number) +
               (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string());
    }
    case How::ended_here: return "vdirsyncer sync was ended, since hxcardctl was asked to end";
    case How::lost: return "vdirsyncer sync was started, and how it ended is not known";
    }
    return "vdirsyncer sync could not be started";
}

// Whether a failed write left the change undone: the changes here (and
// both halves of a conflict) go with the save of HXCARD.DBS, a change in the
// vdir with the write or deletion of its own file.
bool undone(const exchange::SyncChange& change, const std::vector<std::string>& failures) {
    const auto failed = [&](const std::string& start) {
        for (const std::string& f : failures)
            if (f.starts_with(start)) return true;
        return false;
    };
    switch (change.kind) {
    case Kind::added_here:
    case Kind::changed_here:
    case Kind::deleted_here:
    case Kind::restored_here:
    case Kind::conflict:
        return failed("HXCARD.DBS could not be saved") ||
               failed("the cards of the vdir do not all fit");
    case Kind::added_to_vdir:
    case Kind::changed_in_vdir:
    case Kind::deleted_from_vdir:
    case Kind::sent_again: return failed(change.file + " ");
    case Kind::left_alone:
    case Kind::held_back: return false;
    }
    return false;
}

// What the syncs of a round report, added up; a file left alone is named once.
struct Report {
    std::string text;
    size_t here = 0, there = 0, conflicts = 0;
    std::vector<std::string> left_alone;

    void add(const exchange::SyncResult& result, bool dry_run) {
        for (const exchange::SyncChange& change : result.changes) {
            if (change.kind == Kind::left_alone) {
                if (std::find(left_alone.begin(), left_alone.end(), change.file) !=
                    left_alone.end())
                    continue;
                left_alone.push_back(change.file);
            }
            // A change whose write failed is told as not done, and not counted.
            const bool failed = undone(change, result.failures);
            if (!failed) {
                text +=
                    (dry_run ? "would be " : "") + std::string(what_happened(change.kind)) + ": ";
            } else {
                text += "not done (" + std::string(what_happened(change.kind)) + "): ";
            }
            if (change.kind == Kind::conflict && change.detail == exchange::conflict_notes_full)
                text += change.name + " was edited here and in the vdir (" + change.file +
                        "): both are kept, the vdir's version as a second card; its three note "
                        "lines are full, "
                        "so no note says which card it is (its notes are kept whole)\n";
            else if (change.kind == Kind::conflict)
                text +=
                    change.name + " was edited here and in the vdir (" + change.file +
                    "): both are kept, the vdir's version as a second card whose note says so\n";
            else if (change.kind == Kind::left_alone)
                text += change.file + " " + change.detail + "\n";
            else if (change.kind == Kind::held_back)
                text += change.name + " (" + change.file +
                        "): vdirsyncer found it changed on the server too; the next round brings "
                        "the server's "
                        "version, and both are kept\n";
            else text += change.name + " (" + change.file + ")\n";
            if (failed) continue;
            switch (change.kind) {
            case Kind::added_here:
            case Kind::changed_here:
            case Kind::deleted_here:
            case Kind::restored_here: ++here; break;
            case Kind::added_to_vdir:
            case Kind::changed_in_vdir:
            case Kind::deleted_from_vdir:
            case Kind::sent_again: ++there; break;
            case Kind::conflict: ++conflicts; break;
            case Kind::left_alone:
            case Kind::held_back: break;
            }
        }
        for (const std::string& note : result.notes) text += note + "\n";
    }
};

// The folder of the vdir that .vcf files vdirsyncer cannot send are moved
// into: vdirsyncer reads only the files of the vdir itself.
constexpr const char* set_aside_folder = ".hxcard-set-aside";

// Moves the files out of the vdir into its set-aside folder, each under a name
// no file there has; the moves made, as (from, to).
std::vector<std::pair<std::string, std::string>> set_aside(const std::string& vdir,
                                                           const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> moved;
    const fs::path folder = fs::path(vdir) / set_aside_folder;
    std::error_code error;
    fs::create_directory(folder, error);
    if (!fs::is_directory(fs::symlink_status(folder, error))) return moved;
    for (const std::string& name : names) {
        const fs::path from = fs::path(vdir) / name;
        if (!fs::is_regular_file(fs::symlink_status(from, error))) continue;
        for (int n = 1; n < 1000; ++n) {
            const fs::path to = folder / (n == 1 ? name : name + "." + std::to_string(n));
            if (fs::exists(fs::symlink_status(to, error))) continue;
            // A hard link, then the removal: never over a file that is there.
            if (::link(from.c_str(), to.c_str()) != 0) break;
            if (::unlink(from.c_str()) != 0) {
                ::unlink(to.c_str());
                break;
            }
            moved.emplace_back(from.string(), to.string());
            break;
        }
    }
    return moved;
}

void put_back(const std::vector<std::pair<std::string, std::string>>& moved) {
    for (const auto& [from, to] : moved)
        if (::link(to.c_str(), from.c_str()) == 0) ::unlink(to.c_str());
}

// A sync, and with vdirsyncer the whole round: this sync, which brings the
// changes made here into the vdir; one vdirsyncer sync, which sends them and
// brings the server's; and this sync again when vdirsyncer changed the vdir
// (or has things to confirm): the server lists its address book once a round.
struct Round {
    Round(CardDos& dos, book::CardStore& cards, const std::string& vdir_path,
          const std::optional<std::string>& vdirsyncer_config,
          const std::vector<std::string>& vdirsyncer_pairs)
        : card_dos(dos),
          store(cards),
          vdir(vdir_path),
          config(vdirsyncer_config),
          pairs(vdirsyncer_pairs) {}

    CardDos& card_dos;
    book::CardStore& store;
    const std::string& vdir;
    const std::optional<std::string>& config;
    const std::vector<std::string>& pairs;

    Report report;
    std::string afterwards;  // said after the report's summary
    std::vector<std::string> failures;
    std::string refused;  // not empty: the sync did not run
    bool vdirsyncer_done = true;

    bool sync(const exchange::SyncOptions& options, bool dry_run,
              exchange::SyncResult* kept = nullptr) {
        exchange::SyncResult result =
            exchange::sync_with_vdir(card_dos.dos, card_dos.host_files, store, vdir, options);
        if (!result.refused.empty()) {
            refused = result.refused;
            return false;
        }
        report.add(result, dry_run);
        failures.insert(failures.end(), result.failures.begin(), result.failures.end());
        if (kept != nullptr) *kept = std::move(result);
        return true;
    }

    bool with_vdirsyncer(exchange::SyncOptions options) {
        options.mark_sent = true;
        options.record_new_left_alone = false;
        exchange::SyncResult first;
        if (!sync(options, false, &first)) return false;
        const std::optional<uint64_t> before = exchange::vdir_stamp(vdir);
        std::string said;
        pc::Dos::ProgramEnd end = run_vdirsyncer(card_dos.dos, config, pairs, said);
        // A .vcf put into the vdir from outside that this sync cannot read
        // (two cards in one file, a text, a card with no text) is what a
        // server refuses: moved aside, vdirsyncer runs again without it.
        if (end.how == pc::Dos::ProgramEnd::How::exited && end.number > 0 &&
            !first.new_left_alone.empty()) {
            const auto moved = set_aside(vdir, first.new_left_alone);
            if (!moved.empty()) {
                std::string again;
                const pc::Dos::ProgramEnd second_end =
                    run_vdirsyncer(card_dos.dos, config, pairs, again);
                if (succeeded(second_end)) {
                    for (const auto& [from, to] : moved)
                        afterwards += std::filesystem::path(from).filename().string() +
                                      " cannot be synced (see above), and vdirsyncer could not "
                                      "send it: it is "
                                      "moved to " +
                                      to +
                                      " (hxcardctl import reads its cards); vdirsyncer sync "
                                      "then ran again without it\n";
                    end = second_end;
                } else {
                    put_back(moved);
                    said += again;
                    // A second run that did not end by itself is what is told.
                    if (second_end.how != pc::Dos::ProgramEnd::How::exited) end = second_end;
                }
            }
        }
        vdirsyncer_done = succeeded(end);
        if (!vdirsyncer_done) complain(vdirsyncer_failed(end));
        // A pair without conflict resolution stops at a card changed on both
        // sides: the .vcf this sync wrote is put back as it was, so that
        // vdirsyncer brings the server's version, and both are kept then.
        if (!vdirsyncer_done) {
            constexpr std::string_view href = "Item href on side A: ";
            for (size_t at = said.find(href); at != std::string::npos;
                 at = said.find(href, at + 1)) {
                const size_t from = at + href.size();
                const std::string name = said.substr(from, said.find('\n', from) - from);
                for (const auto& replaced : first.replaced)
                    if (replaced.first == name) options.put_back.push_back(replaced);
            }
            if (!options.put_back.empty())
                afterwards +=
                    "add conflict_resolution = \"b wins\" to the pair of the vdirsyncer "
                    "configuration "
                    "(see the README): then a card changed on both sides is kept twice in the same "
                    "round\n";
        }
        const std::optional<uint64_t> after = exchange::vdir_stamp(vdir);
        const bool vdir_moved = !before || !after || *before != *after;
        if (!first.vdir_changed && !first.sent_unconfirmed && !vdir_moved &&
            options.put_back.empty() && !(vdirsyncer_done && !first.new_left_alone.empty()))
            return true;
        options.confirm_sent = vdirsyncer_done;
        options.record_new_left_alone = vdirsyncer_done;
        exchange::SyncResult second;
        if (!sync(options, false, &second)) {
            failures.push_back(refused);
            refused.clear();
            return true;
        }
        for (const exchange::SyncChange& change : second.changes)
            if (change.kind == Kind::conflict) {
                afterwards +=
                    "the vdir holds the changes of the conflict for the server; the next sync "
                    "sends "
                    "them\n";
                break;
            }
        return true;
    }
};

}  // namespace

int sync_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'n', "dry-run", false},
                                                          {0, "force-delete", false},
                                                          {0, "vdirsyncer", false},
                                                          {0, "vdirsyncer-config", true},
                                                          {0, "pair", true}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    if (parsed.operands.size() != 1) {
        complain("sync needs one vdir (a directory of .vcf files)");
        return exit_bad_input;
    }
    const std::optional<std::string> config = parsed.value("vdirsyncer-config");
    const bool with_vdirsyncer =
        parsed.has("vdirsyncer") || config.has_value() || parsed.has("pair");
    std::vector<std::string> pairs;
    for (const auto& [option, value] : parsed.options)
        if (option == "pair") pairs.push_back(value);
    if (with_vdirsyncer && parsed.has("dry-run")) {
        complain("--dry-run changes nothing, so it runs without vdirsyncer");
        return exit_bad_input;
    }
    std::optional<std::string> config_arg;
    if (config) config_arg = from_start(context.start_directory, *config);

    std::error_code error;
    const std::filesystem::path given(from_start(context.start_directory, parsed.operands.front()));
    // The same vdir under every name it is given by, so that the state knows it.
    const std::filesystem::path vdir = std::filesystem::canonical(given, error);
    if (error || !std::filesystem::is_directory(vdir, error)) {
        complain("the vdir " + parsed.operands.front() + " is no directory");
        return exit_bad_input;
    }
    std::string vdir_text = vdir.string();
    while (vdir_text.size() > 1 && vdir_text.back() == '/') vdir_text.pop_back();

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    const bool dry_run = parsed.has("dry-run");
    // The load takes the card directory's lock, held to the end: only the one
    // writer of the cards syncs them, and a book not read whole would look
    // like cards deleted here.
    book::CardStore store;
    const exchange::LoadedCards loaded = exchange::load_card_store(
        card_dos.dos, store,
        dry_run ? book::CardStore::Purpose::looking : book::CardStore::Purpose::saving);
    if (!store.holds_lock() && !dry_run) {
        complain(store.lock().refusal_text() + "; nothing was synced");
        return exit_bad_input;
    }
    if (store.holds_lock() && !store.load_notice().empty()) {
        complain("HXCARD.DBS could not be read to its end; nothing was synced");
        return exit_bad_input;
    }
    exchange::SyncOptions options;
    options.dry_run = dry_run;
    options.force_delete = parsed.has("force-delete");
    Round round(card_dos, store, vdir_text, config_arg, pairs);
    // The .vcf files a sync killed half way left in the vdir (the card
    // directory's own went with the load).
    if (store.holds_lock() && !dry_run)
        pc::remove_stale_replacements(vdir_text, book::temporary_family);
    if (loaded.converted)
        round.report.text +=
            loaded.lossy > 0
                ? "HXCARD.DBS was UTF-8 text and is read converted, with characters left out; "
                  "its original is kept under a name of its own when it is saved\n"
                : "HXCARD.DBS was UTF-8 text and is read converted; its original is kept as "
                  "HXCARD.BAK when it is saved\n";
    if (!(with_vdirsyncer ? round.with_vdirsyncer(options) : round.sync(options, dry_run))) {
        complain(round.refused);
        return exit_bad_input;
    }
    const Report& report = round.report;
    const std::string summary = std::string(dry_run ? "would sync " : "synced ") + "with " +
                                vdir_text + ": " + count_of(report.here, "change", "changes") +
                                " here, " + count_of(report.there, "change", "changes") +
                                " in the vdir, " +
                                count_of(report.conflicts, "conflict", "conflicts") + "\n";
    // What the save of the cards did besides HXCARD.DBS (a file kept beside).
    std::string saved;
    for (const book::SaveNote& note : store.run_notes())
        saved += book::save_note_report(note) + "\n";
    if (!write_output("", report.text + saved + summary + round.afterwards)) return exit_bad_input;
    for (const std::string& failure : round.failures) complain(failure);
    if (!round.failures.empty()) {
        complain("the sync is not complete; the next one does the rest");
        return exit_bad_input;
    }
    if (!round.vdirsyncer_done) {
        complain(
            "the cards here and the vdir are synced; the server gets and gives the rest at the "
            "next sync");
        return exit_bad_input;
    }
    return exit_done;
}

const Command sync_entry = {
    "sync",
    "  sync [--dry-run] [--force-delete] [--vdirsyncer] [--vdirsyncer-config FILE]\n"
    "       [--pair PAIR]... VDIR\n"
    "      Two-way sync of the cards with VDIR, a directory of .vcf files that\n"
    "      vdirsyncer keeps in step with a CardDAV server. New, edited and deleted\n"
    "      cards go across both ways; a card edited on both sides is kept twice,\n"
    "      the vdir's version with a note. What a .vcf holds beyond the card's\n"
    "      fields stays in it. HXCARD.UID beside HXCARD.DBS remembers the last\n"
    "      sync. Refused while hxcard has the cards open, and when one side lost\n"
    "      every card since the last sync (--force-delete lets that delete them\n"
    "      on the other side too). --dry-run prints what would change.\n"
    "      --vdirsyncer makes the round: the sync, \"vdirsyncer sync\" once, and\n"
    "      the sync again when vdirsyncer changed the vdir (with --config FILE for\n"
    "      --vdirsyncer-config, and only the pairs given by --pair); the commands\n"
    "      are started without a shell.\n",
    sync_command,
};

}  // namespace cli
