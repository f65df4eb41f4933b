// hxcardctl export: every card as vCard, CSV, or the listing in UTF-8.
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/card_store.h"
#include "cards/listing.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/card_selection.h"
#include "cli/commands.h"
#include "cli/csv_guard.h"
#include "cli/streamed_output.h"
#include "cli/workers.h"
#include "exchange/card_files_in.h"
#include "exchange/csv_card.h"
#include "exchange/encoding.h"
#include "exchange/unicode.h"
#include "exchange/vcard_card.h"
#include "platform/gbk.h"

namespace cli {
namespace {

enum class Format { vcard40, vcard30, vcard21, thunderbird, google, listing };

bool format_named(const std::string& name, Format& format) {
    struct Named {
        const char* name;
        Format format;
    };
    constexpr Named names[] = {
        {"vcard", Format::vcard40},   {"vcard4", Format::vcard40},
        {"vcard40", Format::vcard40}, {"vcard3", Format::vcard30},
        {"vcard30", Format::vcard30}, {"vcard21", Format::vcard21},
        {"vcard2", Format::vcard21},  {"thunderbird", Format::thunderbird},
        {"google", Format::google},   {"csv", Format::thunderbird},
        {"listing", Format::listing},
    };
    for (const Named& n : names) {
        if (name == n.name) {
            format = n.format;
            return true;
        }
    }
    return false;
}

// For each card, how many equal cards come before it in `order`: hashes
// sorted, and only cards of equal hash compared.
// Whether each byte of the text is ASCII or part of a GBK character: text that
// comes out as it is, so that equal bytes are equal cards and no others.
bool clean_text(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        if (gbk::char_length(bytes, i, text.size()) != 2 ||
            exchange::gbk_to_unicode(bytes[i], bytes[i + 1]) == 0)
            return false;
        i += 2;
    }
    return true;
}

// For each card, how many equal cards come before it in `order`: equal as
// their values are written (bytes that are no text all become U+FFFD), so
// that each of them gets a UID of its own. Hashes sorted, and only cards of
// equal hash compared.
std::vector<uint32_t> equal_card_places(const PackedCards& cards,
                                        const std::vector<uint32_t>& order) {
    // A card with bytes that are no text is compared by its written text,
    // marked by a byte no card text holds.
    std::unordered_map<uint32_t, std::string> written;
    const auto key = [&](uint32_t card) -> std::string_view {
        const auto found = written.find(card);
        return found != written.end() ? std::string_view(found->second) : cards.packed(card);
    };
    std::vector<uint32_t> places(cards.size(), 0);
    std::vector<std::pair<uint64_t, uint32_t>> hashed(order.size());  // hash, place in order
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string_view packed = cards.packed(order[i]);
        if (!clean_text(packed)) {
            std::string text = "\xFF";
            for (const std::string& value : exchange::card_values(cards.image(order[i])))
                text += value + '\0';
            written.emplace(order[i], std::move(text));
        }
        uint64_t h = 14695981039346656037u;
        for (const char c : key(order[i])) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211u;
        hashed[i] = {h, static_cast<uint32_t>(i)};
    }
    std::sort(hashed.begin(), hashed.end());
    for (size_t group = 0; group < hashed.size();) {
        size_t end = group + 1;
        while (end < hashed.size() && hashed[end].first == hashed[group].first) ++end;
        if (end - group > 1) {
            // Equal cards next to each other, each group of them in output order.
            std::sort(hashed.begin() + static_cast<long>(group),
                      hashed.begin() + static_cast<long>(end), [&](const auto& a, const auto& b) {
                          const std::string_view x = key(order[a.second]), y = key(order[b.second]);
                          return x != y ? x < y : a.second < b.second;
                      });
            for (size_t i = group + 1; i < end; ++i) {
                const uint32_t card = order[hashed[i].second], before = order[hashed[i - 1].second];
                if (key(card) == key(before)) places[card] = places[before] + 1;
            }
        }
        group = end;
    }
    return places;
}

// The names hxcard and hxcardctl keep the cards under, beside HXCARD.DBS in
// the card directory: HXCARD.DBS, .GB, .BAK, .UID, .LCK, the side copies
// HXCARD.001 ... and the temporary files HXCARD.$...
bool card_file_name(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!name.starts_with("HXCARD.")) return false;
    const std::string ext = name.substr(7);
    if (ext == "DBS" || ext == "GB" || ext == "BAK" || ext == "UID" || ext == "LCK") return true;
    if (ext.starts_with('$')) return true;
    return ext.size() == 3 &&
           std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether an export to `path` would write over one of those files of the
// card directory (the current one): by its name there, or as the same file
// reached through a link or from elsewhere.
bool is_card_file(const std::string& path) {
    if (path.empty()) return false;  // standard output
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (card_file_name(target.filename().string()) && fs::equivalent(parent, ".", error))
        return true;
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0 || !S_ISREG(wanted.st_mode)) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        if (!card_file_name(entry.path().filename().string())) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
            st.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

}  // namespace

int export_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'f', "format", true},
                                                          {'o', "output", true},
                                                          {0, "charset", true},
                                                          {0, "csv-safe", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    std::string text;
    for (const std::string& word : parsed.operands) text += (text.empty() ? "" : " ") + word;
    Format format = Format::vcard40;
    if (const auto name = parsed.value("format"); name && !format_named(*name, format)) {
        complain("unknown format " + *name +
                 " (vcard, vcard3, vcard21, thunderbird, google, listing)");
        return exit_bad_input;
    }
    std::string charset = exchange::utf8_encoding;
    if (const auto name = parsed.value("charset")) {
        charset = exchange::iconv_name(*name);
        if (charset != exchange::utf8_encoding && charset != exchange::gb_encoding) {
            complain("--charset is UTF-8 or GB2312, not " + *name);
            return exit_bad_input;
        }
        if (format != Format::vcard21) {
            complain("--charset is for vCard 2.1 (-f vcard21) only");
            return exit_bad_input;
        }
        // The cards are GB2312: 2.1 readers are told so.
        if (charset == exchange::gb_encoding) charset = "GB2312";
    }

    const bool csv = format == Format::thunderbird || format == Format::google;
    if (parsed.has("csv-safe") && !csv) {
        complain("--csv-safe is for the CSV formats (thunderbird, google)");
        return exit_bad_input;
    }
    const bool csv_safe = parsed.has("csv-safe");

    // The cards as the store's list has them after a load, read without
    // taking the card directory's lock: an export writes no card file. An
    // export that left cards out would pass for the whole book (a backup, a
    // move to another program): nothing is written then.
    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    card_dos.dos.set_program_installed(context.program_installed);
    if (say_when_no_cards(card_dos.dos)) return exit_nothing;
    Selection selection;
    if (!select_cards(context, card_dos, text, std::nullopt, "nothing was exported", selection))
        return exit_bad_input;
    const PackedCards& cards = selection.cards;

    // Equal cards are told apart in their UIDs by their place among each
    // other in the output.
    const auto version = format == Format::vcard21   ? exchange::VcardVersion::v21
                         : format == Format::vcard30 ? exchange::VcardVersion::v30
                                                     : exchange::VcardVersion::v40;
    std::vector<uint32_t> occurrence;
    if (!csv && format != Format::listing) occurrence = equal_card_places(cards, selection.order);

    // The cards are written in chunks, a few at a time on worker threads,
    // and go out in their order.
    struct Chunk {
        std::string text;
        std::vector<std::string> messages;
        size_t written = 0;
    };
    const auto columns =
        format == Format::google ? exchange::CsvColumns::google : exchange::CsvColumns::thunderbird;
    const auto write_chunk = [&](size_t begin, size_t end) {
        Chunk chunk;
        std::string gb;
        for (size_t place = begin; place < end; ++place) {
            const uint32_t card = selection.order[place];
            if (format == Format::listing) {
                gb.clear();
                book::append_listing_block(gb, cards.image(card));
                chunk.text += exchange::card_text_to_utf8(gb);
                ++chunk.written;
                continue;
            }
            // A card with nothing in it carries nothing to another program.
            if (cards.blank(card)) continue;
            const book::CardFields image = cards.image(card);
            size_t bad = 0;
            exchange::CardValues values = exchange::card_values(image, &bad);
            if (bad > 0)
                chunk.messages.push_back("card " + std::to_string(place + 1) + " (" +
                                         card_label(image) + "): " + std::to_string(bad) +
                                         (bad == 1 ? " character is" : " characters are") +
                                         " no GBK text, written as U+FFFD");
            if (csv) {
                for (std::string& value : values) value = guard_csv_value(value, csv_safe);
                exchange::append_csv_card(chunk.text, values, columns);
            } else {
                exchange::VcardWriter writer(version, charset);
                exchange::write_card(writer, values,
                                     exchange::card_uid(values, occurrence[card], version));
                chunk.text += writer.text();
            }
            ++chunk.written;
        }
        return chunk;
    };
    size_t written = 0;
    const auto produce = [&](StreamedOutput& out) {
        if (format == Format::listing) {
            // The listing as hxcard writes it beside the cards, in UTF-8 with LF
            // line ends; a book without a card file is one blank card, as hxcard
            // shows it.
            std::string gb;
            book::append_listing_title(gb);
            if (cards.size() == 0 && text.empty())
                book::append_listing_block(gb, book::blank_card());
            out.text += exchange::card_text_to_utf8(gb);
        } else if (csv) {
            exchange::append_csv_header(out.text, columns);
        }
        constexpr size_t chunk_cards = 4096;
        Workers workers(worker_count());
        std::deque<std::future<Chunk>> pending;
        bool ok = true;
        const auto hand_on = [&] {
            const Chunk chunk = pending.front().get();
            pending.pop_front();
            for (const std::string& message : chunk.messages) complain(message);
            out.text += chunk.text;
            written += chunk.written;
            return out.send_full();
        };
        for (size_t begin = 0; ok && begin < selection.order.size(); begin += chunk_cards) {
            const size_t end = std::min(selection.order.size(), begin + chunk_cards);
            pending.push_back(
                workers.run([&write_chunk, begin, end] { return write_chunk(begin, end); }));
            if (pending.size() > workers.size()) ok = hand_on();
        }
        while (ok && !pending.empty()) ok = hand_on();
        for (std::future<Chunk>& p : pending) p.wait();
        return ok;
    };
    const std::string output =
        from_start(context.start_directory, parsed.value("output").value_or(""));
    if (is_card_file(output)) {
        complain("cannot write " + output +
                 ": it holds the cards themselves (HXCARD.DBS and the files beside it)");
        return exit_bad_input;
    }
    if (!write_streamed(card_dos, output, produce)) return exit_bad_input;
    return written > 0 ? exit_done : exit_nothing;
}

const Command export_entry = {
    "export",
    "  export [-f FORMAT] [-o FILE] [--charset CHARSET] [--csv-safe] [QUERY...]\n"
    "      Writes every card, or those QUERY finds (as query finds them), to\n"
    "      standard output, or to FILE, without holding the whole output. FORMAT:\n"
    "        vcard (vCard 4.0, the default), vcard3 (3.0), vcard21 (2.1, for old\n"
    "        phones), thunderbird or google (CSV in UTF-8 with a header row),\n"
    "        listing (the listing HXCARD.GB in UTF-8).\n"
    "      --charset GB2312 writes vCard 2.1 text in GB2312 (GBK beyond it)\n"
    "      instead of UTF-8.\n"
    "      --csv-safe puts a ' before each CSV value that starts with =, +, - or\n"
    "      @, so that a spreadsheet takes it as text, not as a formula; import\n"
    "      takes the ' off again. Not the default: Thunderbird and Google take\n"
    "      such values as text and would keep the '. (A value that starts with '\n"
    "      before one of them gets one more ' either way.)\n",
    export_command,
};

}  // namespace cli
