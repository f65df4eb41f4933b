// hxcardctl sync: the cards of the directory and a vdir made alike both ways,
// and with --vdirsyncer the whole round with the server: vdirsyncer sync, this
// sync, and vdirsyncer sync again when this sync changed the vdir.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cards/card_store.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "exchange/card_files_in.h"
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
    }
    return "";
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
        return failed("HXCARD.DBS could not be saved") || failed("the cards of the vdir do not all fit");
    case Kind::added_to_vdir:
    case Kind::changed_in_vdir:
    case Kind::deleted_from_vdir:
    case Kind::sent_again: return failed(change.file + " ");
    case Kind::left_alone: return false;
    }
    return false;
}

std::string count_of(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// vdirsyncer sync, started without a shell; its messages go to standard error.
bool run_vdirsyncer(pc::Dos& dos, const std::optional<std::string>& config, const std::vector<std::string>& pairs,
                    const char* when) {
    std::vector<std::string> args;
    if (config) {
        args.push_back("--config");
        args.push_back(*config);
    }
    args.push_back("sync");
    args.insert(args.end(), pairs.begin(), pairs.end());
    const int status = dos.exec("vdirsyncer", args, [](const char* bytes, size_t count) {
        std::fwrite(bytes, 1, count, stderr);
    });
    if (status == 0) return true;
    complain(std::string("vdirsyncer sync ") + when +
             (status < 0 ? " could not be started" : " failed (exit code " + std::to_string(status) + ")"));
    return false;
}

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
    const bool with_vdirsyncer = parsed.has("vdirsyncer") || config.has_value() || parsed.has("pair");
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
        card_dos.dos, store, dry_run ? book::CardStore::Purpose::looking : book::CardStore::Purpose::saving);
    if (!store.holds_lock() && !dry_run) {
        complain(store.lock().refusal_text() + "; nothing was synced");
        return exit_bad_input;
    }
    if (store.holds_lock() && !store.load_notice().empty()) {
        complain("HXCARD.DBS could not be read to its end; nothing was synced");
        return exit_bad_input;
    }
    // The .vcf files a sync killed half way left in the vdir (the card
    // directory's own went with the load).
    if (store.holds_lock() && !dry_run) pc::remove_stale_replacements(vdir_text, book::temporary_family);
    if (with_vdirsyncer && !run_vdirsyncer(card_dos.dos, config_arg, pairs, "before the sync")) {
        complain("nothing was synced");
        return exit_bad_input;
    }

    exchange::SyncOptions options;
    options.dry_run = dry_run;
    options.force_delete = parsed.has("force-delete");
    const exchange::SyncResult result = exchange::sync_with_vdir(card_dos.dos, card_dos.host_files, store, vdir_text, options);
    if (!result.refused.empty()) {
        complain(result.refused);
        return exit_bad_input;
    }

    std::string report;
    if (loaded.converted)
        report += loaded.lossy > 0 ? "HXCARD.DBS was UTF-8 text and is read converted, with characters left out; "
                                     "its original is kept under a name of its own when it is saved\n"
                                   : "HXCARD.DBS was UTF-8 text and is read converted; its original is kept as "
                                     "HXCARD.BAK when it is saved\n";
    size_t here = 0, there = 0, conflicts = 0;
    for (const exchange::SyncChange& change : result.changes) {
        // A change whose write failed is told as not done, and not counted.
        if (!undone(change, result.failures)) {
            report += (options.dry_run ? "would be " : "") + std::string(what_happened(change.kind)) + ": ";
        } else {
            report += "not done (" + std::string(what_happened(change.kind)) + "): ";
        }
        if (change.kind == Kind::conflict)
            report += change.name + " was edited here and in the vdir (" + change.file +
                      "): both are kept, the vdir's version as a second card whose note says so\n";
        else if (change.kind == Kind::left_alone)
            report += change.file + " " + change.detail + "\n";
        else
            report += change.name + " (" + change.file + ")\n";
        if (undone(change, result.failures)) continue;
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
        case Kind::left_alone: break;
        }
    }
    for (const std::string& note : result.notes) report += note + "\n";
    // What the save of the cards did besides HXCARD.DBS (a file kept beside).
    for (const book::SaveNote& note : store.run_notes()) report += book::save_note_report(note) + "\n";
    report += std::string(options.dry_run ? "would sync " : "synced ") + "with " + vdir_text + ": " +
              count_of(here, "change", "changes") + " here, " + count_of(there, "change", "changes") +
              " in the vdir, " + count_of(conflicts, "conflict", "conflicts") + "\n";
    if (!write_output("", report)) return exit_bad_input;
    for (const std::string& failure : result.failures) complain(failure);
    if (!result.failures.empty()) {
        complain("the sync is not complete; the next one does the rest");
        return exit_bad_input;
    }
    // A vdir this sync did not change has nothing new for the server.
    if (with_vdirsyncer && result.vdir_changed && !run_vdirsyncer(card_dos.dos, config_arg, pairs, "after the sync")) {
        complain("the vdir holds this sync's changes; the next vdirsyncer sync sends them");
        return exit_bad_input;
    }
    return exit_done;
}

}  // namespace cli
