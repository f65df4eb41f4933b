#include "exchange/card_files_in.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cards/text_check.h"
#include "exchange/csv_card.h"
#include "exchange/encoding.h"

namespace exchange {
namespace {

// HXCARD.DBS is read in pieces of this size.
constexpr size_t read_chunk_bytes = 1 << 20;

// How much of a file is looked at to tell text from other data.
constexpr size_t sniffed_bytes = 1 << 20;

// What a file is when it is no text at all, by the bytes it starts with;
// empty when it may be text.
std::string binary_kind(std::string_view bytes, bool ascii_syntax) {
    struct Signature {
        std::string_view start;
        const char* kind;
    };
    static constexpr Signature signatures[] = {
        {"PK\x03\x04", "a ZIP archive (a spreadsheet's .xlsx or .ods? save it as CSV)"},
        {"\xD0\xCF\x11\xE0", "an Office document (an .xls? save it as CSV)"},
        {"\xFF\xD8\xFF", "a JPEG image"},
        {"\x89PNG", "a PNG image"},
        {"GIF8", "a GIF image"},
        {"%PDF", "a PDF document"},
        {"\x1F\x8B", "gzip data"},
    };
    for (const Signature& s : signatures)
        if (bytes.starts_with(s.start)) return s.kind;
    if (!ascii_syntax) return {};
    // Text holds no control characters but tabs and line ends (a DOS end of
    // file, 1Ah, and an escape are left alone): more than a few make data.
    const std::string_view piece = bytes.substr(0, sniffed_bytes);
    size_t controls = 0;
    for (const char c : piece) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A && b != 0x1B)
            ++controls;
    }
    if (controls > 8 && controls * 100 > piece.size()) return "binary data";
    return {};
}

// Fewer bytes that are no text than this (and than one in fifty) are noted;
// more make a file that is no text in its encoding.
constexpr size_t broken_bytes_noted = 8;

}  // namespace

ReadCards read_cards(std::string_view bytes, InputFormat format, const std::string& encoding) {
    ReadCards out;
    const Detection detected =
        encoding.empty() ? detect_file_encoding(bytes) : Detection{iconv_name(encoding), true};
    out.encoding = detected.encoding;
    if (!decode_text({}, out.encoding)) {
        out.error = "the encoding " + out.encoding + " is not known to iconv";
        return out;
    }
    const bool ascii_syntax =
        !out.encoding.starts_with("UTF-16") && !out.encoding.starts_with("UTF-32");
    if (const std::string kind = binary_kind(bytes, ascii_syntax); !kind.empty()) {
        out.error = "not a vCard or CSV text file but " + kind + "; nothing was imported";
        return out;
    }
    const char* const uncertain =
        "too little text to tell its encoding (GBK or Big5?); give it with -e (-e gbk, "
        "-e big5); nothing was imported";
    if (ascii_syntax && (format == InputFormat::vcard ||
                         (format == InputFormat::detect && looks_like_vcard(bytes)))) {
        // Values keep their own CHARSET (and what they cannot be read as is
        // noted with them): the bytes are parsed as they are. The file's
        // encoding matters only for a value of high bytes without one.
        out.format = InputFormat::vcard;
        bool unlabelled = false;
        out.problems = for_each_vcard(bytes, [&](const Vcard& card) {
            for (const VcardProperty& p : card.properties)
                if (!detected.certain && !unlabelled && p.param("CHARSET").empty() &&
                    std::any_of(p.value.begin(), p.value.end(),
                                [](char c) { return static_cast<uint8_t>(c) >= 0x80; }))
                    unlabelled = true;
            out.cards.push_back(card_from_vcard(card, out.encoding));
        });
        if (unlabelled && !detected.certain) {
            out.cards.clear();
            out.problems.clear();
            out.error = uncertain;
        }
        return out;
    }
    if (!detected.certain) {
        out.error = uncertain;
        return out;
    }
    std::optional<DecodedText> decoded = decode_text(bytes, out.encoding);
    if (!decoded) {
        out.error = "the encoding " + out.encoding + " is not known to iconv";
        return out;
    }
    if (format == InputFormat::detect)
        format = looks_like_vcard(decoded->utf8) ? InputFormat::vcard : InputFormat::csv;
    out.format = format;
    if (decoded->replaced > broken_bytes_noted && decoded->replaced * 50 > bytes.size()) {
        out.error = "not text in " + out.encoding + " (" + std::to_string(decoded->replaced) +
                    " of " + std::to_string(bytes.size()) +
                    " bytes are none; another encoding can be given with -e); "
                    "nothing was imported";
        return out;
    }
    if (decoded->replaced > 0)
        out.problems.push_back({0, std::to_string(decoded->replaced) + " bytes were no " +
                                       out.encoding + " text and were left out"});
    if (format == InputFormat::vcard) {
        const std::vector<SourceNote> problems = for_each_vcard(
            decoded->utf8,
            [&](const Vcard& card) { out.cards.push_back(card_from_vcard(card, utf8_encoding)); });
        out.problems.insert(out.problems.end(), problems.begin(), problems.end());
    } else {
        const CsvText csv = parse_csv(decoded->utf8);
        if (csv.unterminated_line > 0) {
            out.error = "line " + std::to_string(csv.unterminated_line) +
                        ": a quoted cell the file ends inside (a file cut short, or no CSV); "
                        "nothing was imported";
            return out;
        }
        out.cards = cards_from_csv(csv);
    }
    return out;
}

book::RecordDecoder Utf8DatabaseDecoder::decoder() {
    return [this](std::span<const std::string_view, book::card_field_count> values, size_t,
                  book::CardFields& card) {
        CardValues in;
        for (int i = 0; i < book::card_field_count; ++i)
            in[static_cast<size_t>(book::file_field_order[i])] =
                std::string(values[static_cast<size_t>(i)]);
        std::vector<FieldNote> notes;
        card = converter_.to_card(in, notes);
        for (const FieldNote& note : notes) {
            if (note.text.starts_with("traditional")) ++simplified_;
            else ++lossy_;
        }
    };
}

LoadedCards load_card_store(pc::Dos& dos, book::CardStore& store,
                            book::CardStore::Purpose purpose) {
    LoadedCards loaded;
    store.load(dos, {}, purpose);
    if (!store.loaded_utf8_text()) return loaded;
    Utf8DatabaseDecoder decoder;
    store.load(dos, decoder.decoder(), purpose);
    loaded.converted = true;
    loaded.simplified = decoder.simplified();
    loaded.lossy = decoder.lossy();
    // What the cards could not take stays only in the original: it must
    // outlive HXCARD.BAK, which the next run's first save replaces.
    if (loaded.lossy > 0) store.keep_original();
    return loaded;
}

LoadedCards for_each_stored_record(pc::Dos& dos,
                                   const std::function<void(const book::DbsRecord&)>& on_record,
                                   const std::function<void()>& restart) {
    LoadedCards loaded;
    // Only reads: without the stamp a save needs, the values go from the read
    // piece to the caller.
    std::unique_ptr<pc::DosStream> in = dos.fopen(book::database_file_name, "rt");
    if (!in) {
        // No file is an empty book; one that is there and does not open is not.
        loaded.whole = !dos.exists(book::database_file_name);
        return loaded;
    }
    book::TextCheck check;
    book::DbsRecordReader reader;
    std::vector<char> chunk(read_chunk_bytes);
    for (;;) {
        const size_t got = in->read(chunk.data(), chunk.size());
        check.feed(chunk.data(), got);
        reader.feed(chunk.data(), got, on_record);
        if (got < chunk.size()) break;
    }
    // A read that failed is not the end of the file.
    loaded.whole = !in->error();
    in.reset();
    if (!loaded.whole || !check.utf8_not_gb2312()) return loaded;

    restart();
    Utf8DatabaseDecoder decoder;
    const book::DatabaseRead again = book::read_database(
        dos,
        [&](const book::CardFields& card) {
            std::string_view values[book::card_field_count];
            for (size_t i = 0; i < book::card_field_count; ++i) {
                const char* text = card.field(book::file_field_order[i]);
                values[i] = std::string_view(text, strnlen(text, book::field_size));
            }
            on_record(book::DbsRecord{book::DbsRecordReader::Values(values), {}});
        },
        decoder.decoder());
    loaded.whole = again.opened && again.whole;
    loaded.converted = true;
    loaded.simplified = decoder.simplified();
    loaded.lossy = decoder.lossy();
    return loaded;
}

LoadedCards for_each_stored_card(pc::Dos& dos,
                                 const std::function<void(const book::CardFields&)>& on_card,
                                 const std::function<void()>& restart) {
    book::CardFields card = book::blank_card();
    return for_each_stored_record(
        dos,
        [&](const book::DbsRecord& record) {
            book::DbsReader::fill(card, record.values);
            on_card(card);
        },
        restart);
}

}  // namespace exchange
