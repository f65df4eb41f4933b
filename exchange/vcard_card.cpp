#include "exchange/vcard_card.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "exchange/card_mapping.h"

namespace exchange {
namespace {

using book::Field;

const std::string& value(const CardValues& values, Field f) {
    return values[static_cast<size_t>(f)];
}
std::string& value(CardValues& values, Field f) { return values[static_cast<size_t>(f)]; }

// Lowers the text but not the prefix, so the prefix has to be given in lower case: "TEL:+49"
// matches "tel:". The comparison covers ASCII letters alone and does not depend on the locale.
bool starts_with_letters(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// A TEL given as a URI (VALUE=uri, as vCard 4.0 writers do) holds its number
// after "tel:"; as text, the value is the number as it is.
std::string telephone_text(const VcardProperty& p, std::string text) {
    std::string kind = p.param("VALUE");
    for (char& c : kind)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Both conditions are needed: "tel:+1-555" with VALUE=uri becomes "+1-555", while the same
    // characters without that parameter are plain text and stay whole.
    if (kind == "uri" && starts_with_letters(text, "tel:")) text.erase(0, 4);
    return text;
}

// The index of the chosen one of some properties: a preferred one, else the first.
size_t chosen(const Vcard& card, const std::vector<size_t>& candidates) {
    // The candidates are in file order, so among several preferred properties the earliest wins.
    // The list must not be empty, since front() is taken when none is preferred; the callers check
    // that first.
    for (const size_t i : candidates)
        if (card.properties[i].has_type("pref")) return i;
    return candidates.front();
}

// Kinds of property the writer makes, in the order it writes them.
enum class Kind { fn, n, org, adr, label, email, tel, fax, note, count };

// Properties that carry no content of the card.
bool structural(const std::string& name) {
    return name == "VERSION" || name == "PRODID" || name == "REV" || name == "UID" ||
           name == "KIND";
}

// Joins components with semicolons and escapes those inside a component: {"A;B", "C"} gives
// "A\;B;C". Empty components keep their semicolons, because a reader knows a component by its
// position. For 2.1 a comma or line end passes through unescaped, matching what unescape_text
// undoes with `v21` set.
std::string joined_structured(const std::vector<std::string>& parts, VcardVersion version) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ';';
        if (version == VcardVersion::v21) {
            for (const char c : parts[i]) {
                if (c == ';' || c == '\\') out += '\\';
                out += c;
            }
        } else {
            out += escape_text(parts[i]);
        }
    }
    return out;
}

// A text value: escaped in 3.0 and 4.0; in 2.1 with the escapes of the
// semicolon and the backslash only, so that any value reads back.
std::string text_value(std::string_view text, VcardVersion version) {
    if (version != VcardVersion::v21) return escape_text(text);
    // As a list of one part it gets no separator, just the 2.1 escapes.
    return joined_structured({std::string(text)}, version);
}

// The property a rewrite replaces, whose head (group, name and parameters) the
// new one keeps, and for an ADR the parts it had.
struct Replaced {
    std::string head;                   // as it stood, without what the writer gives itself
    bool had_label = false;             // a 4.0 ADR with a LABEL parameter
    bool telephone_uri = false;         // TEL;VALUE=uri: the number as "tel:..."
    AddressParts parts;                 // of an ADR, as read
    const FieldMask* fields = nullptr;  // the fields that changed
};

// Splits a head at the semicolons outside quotation marks.
std::vector<std::string_view> head_parts(std::string_view head) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t from = 0;
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i == head.size() || (!quoted && head[i] == ';')) {
            parts.push_back(head.substr(from, i - from));
            from = i + 1;
        }
    }
    return parts;
}

std::string upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The head of a property as its lines give it, without the parameters the
// writer makes itself: the encoding and character set of a value (2.1's
// QUOTED-PRINTABLE and CHARSET come again where the new value needs them) and
// a 4.0 address's LABEL (given again from the card).
Replaced replaced_head(const VcardProperty& p, const std::string& file_encoding, bool v21) {
    Replaced out;
    std::string unfolded;
    for (size_t i = 0; i < p.raw.size(); ++i) {
        const char c = p.raw[i];
        if (c == '\r' || c == '\n') {
            size_t next = i + 1;
            if (c == '\r' && next < p.raw.size() && p.raw[next] == '\n') ++next;
            if (next < p.raw.size() && (p.raw[next] == ' ' || p.raw[next] == '\t')) {
                i = next;
                continue;
            }
            break;
        }
        unfolded += c;
    }
    bool quoted = false;
    size_t colon = unfolded.size();
    for (size_t i = 0; i < unfolded.size(); ++i) {
        if (unfolded[i] == '"') quoted = !quoted;
        if (!quoted && unfolded[i] == ':') {
            colon = i;
            break;
        }
    }
    const std::vector<std::string_view> parts =
        head_parts(std::string_view(unfolded).substr(0, colon));
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string_view part = parts[k];
        if (k > 0) {
            const size_t equals = part.find('=');
            const std::string name = upper_text(part.substr(0, equals));
            if (equals == std::string_view::npos &&
                (name == "QUOTED-PRINTABLE" || name == "BASE64" || name == "8BIT" ||
                 name == "7BIT"))
                continue;
            if (name == "ENCODING" || name == "CHARSET") continue;
            if (name == "LABEL" && p.name == "ADR") {
                out.had_label = true;
                continue;
            }
            if (name == "VALUE" && upper_text(part.substr(equals + 1)) == "URI" && p.name == "TEL")
                out.telephone_uri = true;
            out.head += ';';
        }
        out.head += part;
    }
    if (p.name == "ADR") {
        const std::vector<std::string> values = split_structured(value_utf8(p, file_encoding), v21);
        std::string* slots[] = {&out.parts.po_box,   &out.parts.extended, &out.parts.street,
                                &out.parts.locality, &out.parts.region,   &out.parts.postal_code,
                                &out.parts.country};
        for (size_t k = 0; k < values.size() && k < std::size(slots); ++k) *slots[k] = values[k];
    }
    return out;
}

// The parts of an address rewritten from a card: each line whose field did
// not change keeps the parts it was made of; a changed line is the street,
// the locality or the country as a whole.
AddressParts rewritten_parts(const CardValues& values, const Replaced& like) {
    const AddressParts fresh = address_parts(values);
    AddressParts out = like.parts;
    const auto changed = [&like](Field f) { return (*like.fields)[static_cast<size_t>(f)]; };
    if (changed(Field::address1)) {
        out.po_box.clear();
        out.extended.clear();
        out.street = fresh.street;
    }
    if (changed(Field::address2)) {
        out.locality = fresh.locality;
        out.region.clear();
        out.postal_code.clear();
    }
    if (changed(Field::address3)) out.country = fresh.country;
    return out;
}

// One kind of property of a card into the writer (nothing when the card gives
// none); with `like`, in the place and with the parameters of that property.
// `in_place` writes a property that takes the place of one the card had (in
// another version, without its parameters), in the form it was written before.
void write_kind(Kind kind, const CardValues& values, VcardWriter& w, const Replaced* like = nullptr,
                bool in_place = false) {
    const VcardVersion version = w.version();
    const bool v21 = version == VcardVersion::v21;
    const bool v40 = version == VcardVersion::v40;
    const auto head = [like](const char* fresh) {
        return like != nullptr ? like->head : std::string(fresh);
    };
    switch (kind) {
    case Kind::fn: w.property(head("FN"), text_value(value(values, Field::name), version)); break;
    case Kind::n: {
        const NameParts n = split_name(value(values, Field::name));
        w.property(head("N"), joined_structured({n.family, n.given, "", "", ""}, version));
        break;
    }
    case Kind::org:
        if (!value(values, Field::company).empty())
            w.property(head("ORG"), joined_structured({value(values, Field::company)}, version));
        break;
    case Kind::adr: {
        const AddressParts a =
            like != nullptr ? rewritten_parts(values, *like) : address_parts(values);
        if (a.po_box.empty() && a.extended.empty() && a.street.empty() && a.locality.empty() &&
            a.region.empty() && a.postal_code.empty() && a.country.empty())
            break;
        const std::string parts = joined_structured(
            {a.po_box, a.extended, a.street, a.locality, a.region, a.postal_code, a.country},
            version);
        if (v40 && (like == nullptr || like->had_label)) {
            // The label as a parameter: line ends as \n, and no quotation mark
            // inside the quoted value.
            std::string label;
            for (const char c : address_label(values)) {
                if (c == '\n') label += "\\n";
                else label += c == '"' ? '\'' : c;
            }
            w.property(head("ADR") + ";LABEL=\"" + label + "\"", parts);
        } else {
            w.property(head("ADR"), parts);
        }
        break;
    }
    case Kind::label:
        if (!v40 && !address_label(values).empty())
            w.property(head("LABEL"), text_value(address_label(values), version));
        break;
    case Kind::email:
        if (!value(values, Field::email).empty())
            w.property(head(v21   ? "EMAIL;INTERNET"
                            : v40 ? "EMAIL"
                                  : "EMAIL;TYPE=INTERNET"),
                       text_value(value(values, Field::email), version));
        break;
    case Kind::tel:
    case Kind::fax: {
        const std::string& number =
            value(values, kind == Kind::tel ? Field::telephone : Field::fax);
        if (number.empty()) break;
        // "work" as well as "voice" in a new card: some readers (abook) keep a
        // TEL only by a kind of place they know, and drop a plain "voice".
        const char* fresh = kind == Kind::fax ? (v21 ? "TEL;FAX" : "TEL;TYPE=fax")
                            : in_place        ? (v21 ? "TEL;VOICE" : "TEL;TYPE=voice")
                                              : (v21 ? "TEL;WORK;VOICE" : "TEL;TYPE=work,voice");
        w.property(head(fresh), (like != nullptr && like->telephone_uri ? "tel:" : "") +
                                    text_value(number, version));
        break;
    }
    case Kind::note:
        if (!joined_notes(values).empty())
            w.property(head("NOTE"), text_value(joined_notes(values), version));
        break;
    case Kind::count: break;
    }
}

constexpr Kind written_order[] = {Kind::fn,    Kind::n,   Kind::org, Kind::adr, Kind::label,
                                  Kind::email, Kind::tel, Kind::fax, Kind::note};
// 2.1 readers look for N first: it is the property 2.1 requires.
constexpr Kind written_order_21[] = {Kind::n,     Kind::fn,  Kind::org, Kind::adr, Kind::label,
                                     Kind::email, Kind::tel, Kind::fax, Kind::note};

// The span points at arrays with static lifetime, so it stays valid after the return.
std::span<const Kind> order_of(VcardVersion version) {
    if (version == VcardVersion::v21) return written_order_21;
    return written_order;
}

// The kind an owned property is of.
Kind kind_of(const VcardProperty& p) {
    if (p.name == "FN") return Kind::fn;
    if (p.name == "N") return Kind::n;
    if (p.name == "ORG") return Kind::org;
    if (p.name == "ADR") return Kind::adr;
    if (p.name == "LABEL") return Kind::label;
    if (p.name == "EMAIL") return Kind::email;
    if (p.name == "TEL") return p.has_type("fax") ? Kind::fax : Kind::tel;
    return Kind::note;
}

// Whether a kind of property is written anew when these fields change.
bool kind_changes(Kind kind, const FieldMask& fields) {
    const auto any = [&fields](std::initializer_list<Field> of) {
        for (const Field f : of)
            if (fields[static_cast<size_t>(f)]) return true;
        return false;
    };
    switch (kind) {
    case Kind::fn:
    case Kind::n: return any({Field::name});
    case Kind::org: return any({Field::company});
    case Kind::adr:
    case Kind::label: return any({Field::address1, Field::address2, Field::address3});
    case Kind::email: return any({Field::email});
    case Kind::tel: return any({Field::telephone});
    case Kind::fax: return any({Field::fax});
    case Kind::note: return any({Field::note1, Field::note2, Field::note3});
    case Kind::count: break;
    }
    return false;
}

}  // namespace

IncomingCard card_from_vcard(const Vcard& card, const std::string& file_encoding) {
    IncomingCard in;
    const bool v21 = card.version() == "2.1";
    const auto unescape = [v21](const std::string& text) { return unescape_text(text, v21); };
    const auto split = [v21](const std::string& text) { return split_structured(text, v21); };
    in.line = card.begin_line;
    in.uid = vcard_uid(card);
    in.file_encoding = file_encoding;
    if (card.end_line == 0) in.notes.push_back({card.begin_line, "the file ends before END:VCARD"});

    std::vector<size_t> adrs, labels, emails, tels, faxes, notes;
    std::string formatted, family, given, skipped;
    size_t fn_index = 0, n_index = 0, skipped_line = 0;
    const auto from = [&](Field field, size_t index) {
        in.field_lines[static_cast<size_t>(field)] = card.properties[index].line;
    };
    bool has_fn = false, has_n = false;
    const auto text_of = [&](const VcardProperty& p) {
        size_t unreadable = 0;
        std::string text = value_utf8(p, file_encoding, &unreadable);
        if (unreadable > 0)
            in.notes.push_back(
                {p.line, p.name + ": " + std::to_string(unreadable) +
                             " bytes were no text in the encoding it names, left out"});
        return text;
    };

    for (size_t i = 0; i < card.properties.size(); ++i) {
        const VcardProperty& p = card.properties[i];
        if (p.name == "FN") {
            if (!has_fn || formatted.empty()) {
                formatted = unescape(text_of(p));
                fn_index = i;
                has_fn = true;
            }
        } else if (p.name == "N") {
            if (!has_n) {
                const std::vector<std::string> parts = split(text_of(p));
                family = parts.size() > 0 ? parts[0] : "";
                given = join_words(
                    {parts.size() > 1 ? parts[1] : "", parts.size() > 2 ? parts[2] : ""});
                n_index = i;
                has_n = true;
            }
        } else if (p.name == "ORG") {
            if (value(in.values, Field::company).empty()) {
                std::vector<std::string> parts = split(text_of(p));
                std::string joined;
                for (const std::string& part : parts) joined = join_words({joined, part});
                value(in.values, Field::company) = joined;
                from(Field::company, i);
                in.owned.push_back(i);
            } else {
                in.notes.push_back({p.line, "a second ORG, not stored: " + unescape(text_of(p))});
            }
        } else if (p.name == "ADR") {
            adrs.push_back(i);
        } else if (p.name == "LABEL") {
            labels.push_back(i);
        } else if (p.name == "EMAIL") {
            emails.push_back(i);
        } else if (p.name == "TEL") {
            (p.has_type("fax") ? faxes : tels).push_back(i);
        } else if (p.name == "NOTE") {
            notes.push_back(i);
        } else if (!structural(p.name)) {
            if (!skipped.empty()) skipped += ", ";
            else skipped_line = p.line;
            skipped += p.name;
        }
    }

    if (has_fn && !formatted.empty()) {
        value(in.values, Field::name) = formatted;
        from(Field::name, fn_index);
        in.owned.push_back(fn_index);
    } else {
        value(in.values, Field::name) = join_name(family, given);
        if (has_n) from(Field::name, n_index);
        if (has_fn) in.owned.push_back(fn_index);
    }
    if (has_n) in.owned.push_back(n_index);

    const auto address_text = [&](size_t i) {
        const std::vector<std::string> parts = split(text_of(card.properties[i]));
        AddressParts a;
        std::string* slots[] = {&a.po_box, &a.extended,    &a.street, &a.locality,
                                &a.region, &a.postal_code, &a.country};
        for (size_t k = 0; k < parts.size() && k < std::size(slots); ++k) *slots[k] = parts[k];
        return address_lines(a);
    };
    if (!adrs.empty()) {
        const size_t pick = chosen(card, adrs);
        set_address_lines(in.values, address_text(pick));
        for (const Field f : {Field::address1, Field::address2, Field::address3}) from(f, pick);
        in.owned.push_back(pick);
        for (const size_t i : adrs) {
            if (i == pick) continue;
            const std::array<std::string, 3> lines = address_text(i);
            in.notes.push_back(
                {card.properties[i].line,
                 "a second address, not stored: " + join_words({lines[0], lines[1], lines[2]})});
        }
        if (adrs.size() == 1) in.owned.insert(in.owned.end(), labels.begin(), labels.end());
    } else if (!labels.empty()) {
        const size_t pick = chosen(card, labels);
        set_address_lines(in.values, split_lines(unescape(text_of(card.properties[pick]))));
        for (const Field f : {Field::address1, Field::address2, Field::address3}) from(f, pick);
        in.owned.push_back(pick);
    }

    const auto pick_one = [&](const std::vector<size_t>& found, Field field, const char* what) {
        if (found.empty()) return;
        const size_t pick = chosen(card, found);
        for (const size_t i : found) {
            std::string text = unescape(text_of(card.properties[i]));
            if (card.properties[i].name == "TEL")
                text = telephone_text(card.properties[i], std::move(text));
            if (i == pick) {
                value(in.values, field) = std::move(text);
                from(field, i);
                in.owned.push_back(i);
            } else {
                in.notes.push_back(
                    {card.properties[i].line, std::string(what) + ", not stored: " + text});
            }
        }
    };
    pick_one(emails, Field::email, "another e-mail address");
    pick_one(tels, Field::telephone, "another telephone number");
    pick_one(faxes, Field::fax, "another fax number");

    // The note lines are the lines of the NOTE values one after another: each
    // note line is told by the NOTE its text starts in.
    std::string note_text;
    size_t note_line = 0;
    constexpr size_t first_note = static_cast<size_t>(Field::note1);
    for (const size_t i : notes) {
        if (!note_text.empty()) note_text += '\n';
        const std::string text = unescape(text_of(card.properties[i]));
        for (size_t at = 0; note_line < 3; ++note_line) {
            in.field_lines[first_note + note_line] = card.properties[i].line;
            at = text.find('\n', at);
            if (at == std::string::npos) break;
            ++at;
        }
        ++note_line;
        note_text += text;
        in.owned.push_back(i);
    }
    set_note_lines(in.values, split_lines(note_text));
    if (!skipped.empty()) in.notes.push_back({skipped_line, "not stored: " + skipped});
    std::stable_sort(in.notes.begin(), in.notes.end(),
                     [](const SourceNote& a, const SourceNote& b) { return a.line < b.line; });
    std::sort(in.owned.begin(), in.owned.end());
    return in;
}

// Appends to whatever the writer already holds, so several cards can go through one writer.
void write_card(VcardWriter& writer, const CardValues& values, const std::string& uid) {
    writer.begin();
    if (!uid.empty()) writer.property("UID", uid);
    for (const Kind kind : order_of(writer.version())) write_kind(kind, values, writer);
    writer.end();
}

// Changing the constants, the order of the fields or the separator would give every card another
// UID than at earlier exports. The multiplication wraps modulo 2^128, as FNV-1a intends.
std::string card_uid(const CardValues& values, size_t occurrence, VcardVersion version) {
    using u128 = unsigned __int128;
    const u128 prime = (u128{1} << 88) | 0x13B;
    u128 hash = (u128{0x6C62272E07BB0142ull} << 64) | 0x62B821756295C58Dull;
    const auto add = [&](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<uint8_t>(c);
            hash *= prime;
        }
        // UTF-8 text cannot contain the byte 0xFF, so no field can imitate the separator.
        hash ^= 0xFF;  // ends a field, so that "ab","c" differs from "a","bc"
        hash *= prime;
    };
    for (const std::string& v : values) add(v);
    add(std::to_string(occurrence));
    // A UUID of version 8 (made by its own rule) and the RFC 4122 variant.
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(hash >> (8 * (15 - i)));
    // Six bits of the hash give way to the markers: a byte 6 of 0x3C becomes 0x8C, and a byte 8 of
    // 0xF7 becomes 0xB7.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x80);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    std::string uuid = version == VcardVersion::v40 ? "urn:uuid:" : "";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
        uuid += hex[b[i] >> 4];
        uuid += hex[b[i] & 0xF];
    }
    return uuid;
}

std::string update_vcard(const Vcard& original, const IncomingCard& read, const CardValues& values,
                         VcardVersion version, const FieldMask& fields, const std::string& uid) {
    VcardWriter writer(version);
    writer.begin();
    if (!uid.empty()) writer.property("UID", uid);
    bool done[static_cast<size_t>(Kind::count)] = {};
    bool had[static_cast<size_t>(Kind::count)] = {};
    for (size_t i = 0; i < static_cast<size_t>(Kind::count); ++i)
        done[i] = !kind_changes(static_cast<Kind>(i), fields);
    for (const size_t i : read.owned)
        had[static_cast<size_t>(kind_of(original.properties[i]))] = true;
    // The parameters kept are those of the card as written; in another
    // version they may mean nothing, so the card's own come then.
    const bool same_version = version_of(original) == version;
    for (size_t i = 0; i < original.properties.size(); ++i) {
        const VcardProperty& p = original.properties[i];
        if (p.name == "VERSION" || (!uid.empty() && p.name == "UID")) continue;
        if (!std::binary_search(read.owned.begin(), read.owned.end(), i)) {
            writer.raw(p.raw);
            continue;
        }
        const Kind kind = kind_of(p);
        if (!kind_changes(kind, fields)) {
            writer.raw(p.raw);
            continue;
        }
        bool& written = done[static_cast<size_t>(kind)];
        if (!written) {
            Replaced like = replaced_head(p, read.file_encoding, original.version() == "2.1");
            like.fields = &fields;
            write_kind(kind, values, writer, same_version ? &like : nullptr, true);
        }
        written = true;
    }
    // A LABEL beside an ADR (or an ADR beside a LABEL) of the card's own
    // would only repeat the address.
    const auto address_kept = [&had](Kind kind) {
        return (kind == Kind::label && had[static_cast<size_t>(Kind::adr)]) ||
               (kind == Kind::adr && had[static_cast<size_t>(Kind::label)]);
    };
    for (const Kind kind : order_of(version))
        if (!done[static_cast<size_t>(kind)] && !address_kept(kind))
            write_kind(kind, values, writer);
    writer.end();
    return writer.text();
}

// Takes the first UID property, even a blank one, and returns its value without decoding or
// unescaping it.
std::string vcard_uid(const Vcard& card) {
    for (const VcardProperty& p : card.properties) {
        if (p.name != "UID") continue;
        const size_t first = p.value.find_first_not_of(" \t");
        if (first == std::string::npos) return {};
        return p.value.substr(first, p.value.find_last_not_of(" \t") + 1 - first);
    }
    return {};
}

VcardVersion version_of(const Vcard& card) {
    const std::string version = card.version();
    if (version == "2.1") return VcardVersion::v21;
    if (version == "4.0") return VcardVersion::v40;
    return VcardVersion::v30;
}

}  // namespace exchange
