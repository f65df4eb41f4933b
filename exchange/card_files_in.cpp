#include "exchange/card_files_in.h"

#include <cstring>
#include <memory>

#include "cards/text_check.h"
#include "exchange/csv_card.h"
#include "exchange/encoding.h"

namespace exchange {
namespace {

// HXCARD.DBS is read in pieces of this size.
constexpr size_t read_chunk_bytes = 1 << 20;

}  // namespace

ReadCards read_cards(std::string_view bytes, InputFormat format, const std::string& encoding) {
    ReadCards out;
    out.encoding = encoding.empty() ? detect_encoding(bytes) : iconv_name(encoding);
    if (!decode_text({}, out.encoding)) {
        out.error = "the encoding " + out.encoding + " is not known to iconv";
        return out;
    }
    const bool ascii_syntax = !out.encoding.starts_with("UTF-16") && !out.encoding.starts_with("UTF-32");
    if (ascii_syntax && (format == InputFormat::vcard || (format == InputFormat::detect && looks_like_vcard(bytes)))) {
        // Values keep their own CHARSET (and what they cannot be read as is
        // noted with them): the bytes are parsed as they are.
        out.format = InputFormat::vcard;
        out.problems = for_each_vcard(bytes, [&](const Vcard& card) {
            out.cards.push_back(card_from_vcard(card, out.encoding));
        });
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
    if (decoded->replaced > 0)
        out.problems.push_back({0, std::to_string(decoded->replaced) + " bytes were no " + out.encoding +
                                       " text and were left out"});
    if (format == InputFormat::vcard) {
        const std::vector<SourceNote> problems = for_each_vcard(decoded->utf8, [&](const Vcard& card) {
            out.cards.push_back(card_from_vcard(card, utf8_encoding));
        });
        out.problems.insert(out.problems.end(), problems.begin(), problems.end());
    } else {
        out.cards = cards_from_csv(parse_csv(decoded->utf8));
    }
    return out;
}

book::RecordDecoder Utf8DatabaseDecoder::decoder() {
    return [this](std::span<const std::string_view, book::card_field_count> values, size_t,
                  book::CardFields& card) {
        CardValues in;
        for (int i = 0; i < book::card_field_count; ++i)
            in[static_cast<size_t>(book::file_field_order[i])] = std::string(values[static_cast<size_t>(i)]);
        std::vector<FieldNote> notes;
        card = converter_.to_card(in, notes);
        for (const FieldNote& note : notes) {
            if (note.text.starts_with("traditional")) ++simplified_;
            else ++lossy_;
        }
    };
}

LoadedCards load_card_store(pc::Dos& dos, book::CardStore& store, book::CardStore::Purpose purpose) {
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

LoadedCards for_each_stored_record(pc::Dos& dos, const std::function<void(const book::DbsRecord&)>& on_record,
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

LoadedCards for_each_stored_card(pc::Dos& dos, const std::function<void(const book::CardFields&)>& on_card,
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
