/*
 * Converts between card values and CSV rows, writing the column sets of Thunderbird or Google and
 * reading those, Outlook's, Chinese headers, abook's files and plain rows. On reading, the first
 * record decides: if any of its cells is a known column name, each column gets a role and every
 * later row is gathered by role, then settled into the card's fields. Without a header, rows go by
 * position, in abook's order or the card file's own. Cells that find no place in a card are mostly
 * reported in notes carrying the row's line, while type columns are passed over silently.
 */
#include "exchange/csv_card.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "exchange/card_mapping.h"

namespace exchange {
namespace {

using book::Field;

// The enumerator is the index into the array, so the order of book::Field and that of CardValues
// must stay the same.
const std::string& value(const CardValues& values, Field f) {
    return values[static_cast<size_t>(f)];
}
std::string& value(CardValues& values, Field f) { return values[static_cast<size_t>(f)]; }

// --- writing -------------------------------------------------------------------

constexpr const char* thunderbird_header[] = {
    "First Name",      "Last Name",     "Display Name", "Nickname",       "Primary Email",
    "Secondary Email", "Screen Name",   "Work Phone",   "Home Phone",     "Fax Number",
    "Pager Number",    "Mobile Number", "Home Address", "Home Address 2", "Home City",
    "Home State",      "Home ZipCode",  "Home Country", "Work Address",   "Work Address 2",
    "Work City",       "Work State",    "Work ZipCode", "Work Country",   "Job Title",
    "Department",      "Organization",  "Web Page 1",   "Web Page 2",     "Birth Year",
    "Birth Month",     "Birth Day",     "Custom 1",     "Custom 2",       "Custom 3",
    "Custom 4",        "Notes",
};

// append_csv_card fills these columns by number, so inserting or moving a name means changing the
// indexes there too. Its helper for typed values also relies on the value column standing directly
// after its type column, as in 4 and 5 for the e-mail.
constexpr const char* google_header[] = {
    "Name",
    "Given Name",
    "Family Name",
    "Notes",
    "E-mail 1 - Type",
    "E-mail 1 - Value",
    "Phone 1 - Type",
    "Phone 1 - Value",
    "Phone 2 - Type",
    "Phone 2 - Value",
    "Address 1 - Type",
    "Address 1 - Formatted",
    "Address 1 - Street",
    "Address 1 - City",
    "Address 1 - Country",
    "Organization 1 - Type",
    "Organization 1 - Name",
};

// N comes from the size of the header array, so a row has as many cells as its header, empty ones
// included. The comma is fixed here and is also the default delimiter append_csv_cell checks for
// when it decides on quoting.
template <size_t N>
void append_row(std::string& out, const std::array<std::string, N>& cells) {
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) out += ',';
        append_csv_cell(out, cells[i]);
    }
    out += "\r\n";
}

// --- reading -------------------------------------------------------------------

// What a column holds.
enum class Role {
    // The default for an unknown column. Its cells are not lost silently: card_from_row lists them
    // in a note.
    none,
    display_name,
    given,
    middle,
    family,
    organization,
    department,
    email,
    voice,
    fax,
    // A numbered telephone comes as two columns, and whether it is a fax is known only from the
    // type, so both are kept by number until the whole row has been read.
    phone_type,
    phone_value,
    email_type,
    notes,
    street,
    street2,
    po_box,
    extended,
    city,
    region,
    postal_code,
    country,
    // An address in one piece. It is used only when the separate parts of the same address give no
    // lines.
    formatted,
    address_type,  // also the type of an organization: nothing a card keeps
    address_line,
    note_line,  // one of hxcard's three lines (set: 0, 1 or 2)
};

// The meaning of the set depends on the role: a rank for e-mail addresses, a key that brings the
// parts of one address or telephone together, or an index from 0 to 2 for the card's own address
// and note lines, where it goes straight into an array of three.
struct Column {
    Role role = Role::none;
    int set =
        0;  // which phone, e-mail or address of several (Google's numbers, Thunderbird's home/work)
    bool several = false;  // Google's: one cell may hold several values, " ::: " between them
};

// Only ASCII letters are lowered, byte by byte. The bytes of a UTF-8 character beyond ASCII are
// all 80h or above, so Chinese headers pass through unchanged.
std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names must be written in lower case, without outer blanks or a closing colon, because column_of
// brings a header into that form before it compares the whole name.
struct Named {
    const char* name;
    Role role;
    int set;
};

// Columns of Thunderbird's and Google's exports, and of Outlook's.
constexpr Named named_columns[] = {
    {"display name", Role::display_name, 0},
    {"name", Role::display_name, 0},
    {"full name", Role::display_name, 0},
    {"first name", Role::given, 0},
    {"given name", Role::given, 0},
    {"middle name", Role::middle, 0},
    {"additional name", Role::middle, 0},
    {"last name", Role::family, 0},
    {"family name", Role::family, 0},
    {"organization", Role::organization, 0},
    {"organization name", Role::organization, 0},
    {"company", Role::organization, 0},
    {"department", Role::department, 0},
    {"organization department", Role::department, 0},
    {"primary email", Role::email, 0},
    {"e-mail address", Role::email, 0},
    {"email", Role::email, 0},
    {"secondary email", Role::email, 1},
    {"e-mail 2 address", Role::email, 1},
    {"e-mail 3 address", Role::email, 2},
    {"work phone", Role::voice, 0},
    {"business phone", Role::voice, 0},
    {"home phone", Role::voice, 1},
    {"mobile number", Role::voice, 2},
    {"mobile phone", Role::voice, 2},
    {"pager number", Role::voice, 3},
    {"phone", Role::voice, 4},
    {"fax number", Role::fax, 0},
    {"business fax", Role::fax, 0},
    {"home fax", Role::fax, 1},
    {"notes", Role::notes, 0},
    {"note", Role::notes, 0},
    // Headers people type into a spreadsheet of their own.
    {"e-mail", Role::email, 0},
    {"email address", Role::email, 0},
    {"telephone", Role::voice, 4},
    {"tel", Role::voice, 4},
    {"phone number", Role::voice, 4},
    {"mobile", Role::voice, 2},
    {"cell phone", Role::voice, 2},
    {"fax", Role::fax, 0},
    {"address", Role::formatted, 0},
    // Thunderbird: work address (set 1) before home address (set 2).
    {"work address", Role::street, 1},
    {"work address 2", Role::street2, 1},
    {"work city", Role::city, 1},
    {"work state", Role::region, 1},
    {"work zipcode", Role::postal_code, 1},
    {"work country", Role::country, 1},
    {"home address", Role::street, 2},
    {"home address 2", Role::street2, 2},
    {"home city", Role::city, 2},
    {"home state", Role::region, 2},
    {"home zipcode", Role::postal_code, 2},
    {"home country", Role::country, 2},
    // Outlook: business (set 1), home (set 2).
    {"business street", Role::street, 1},
    {"business city", Role::city, 1},
    {"business state", Role::region, 1},
    {"business postal code", Role::postal_code, 1},
    {"business country/region", Role::country, 1},
    {"home street", Role::street, 2},
    {"home postal code", Role::postal_code, 2},
    {"home country/region", Role::country, 2},
};

// Google's numbered columns: "Phone 1 - Value", "Address 2 - City", ...
Column numbered_column(const std::string& name) {
    struct Kind {
        const char* prefix;
        const char* part;
        Role role;
    };
    constexpr Kind kinds[] = {
        {"phone ", "type", Role::phone_type},
        {"phone ", "label", Role::phone_type},
        {"phone ", "value", Role::phone_value},
        {"e-mail ", "type", Role::email_type},
        {"e-mail ", "label", Role::email_type},
        {"e-mail ", "value", Role::email},
        {"address ", "type", Role::address_type},
        {"address ", "label", Role::address_type},
        {"address ", "formatted", Role::formatted},
        {"address ", "street", Role::street},
        {"address ", "city", Role::city},
        {"address ", "po box", Role::po_box},
        {"address ", "region", Role::region},
        {"address ", "postal code", Role::postal_code},
        {"address ", "country", Role::country},
        {"address ", "extended address", Role::extended},
        {"organization ", "name", Role::organization},
        {"organization ", "department", Role::department},
        {"organization ", "type", Role::address_type},
        {"organization ", "label", Role::address_type},
    };
    for (const Kind& k : kinds) {
        const std::string_view prefix(k.prefix);
        if (!name.starts_with(prefix)) continue;
        size_t at = prefix.size();
        int number = 0;
        // The limit stops the number from overflowing on a long run of digits: at most four are
        // read, and a fifth then fails the test for " - ".
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && number < 1000)
            number = number * 10 + (name[at++] - '0');
        // The number 0 also stands for no digits at all, so "phone - value" is refused here. The
        // comparison is valid at the end of the name, and once it succeeds the substr below starts
        // inside the name or at its end.
        if (number == 0 || name.compare(at, 3, " - ") != 0) continue;
        if (name.substr(at + 3) != k.part) continue;
        // Organizations beyond the first are not the company; the kinds of
        // things (Work, Home) carry nothing a card keeps.
        if (k.role == Role::address_type && name.starts_with("organization ")) return {k.role, 0};
        // A second organization gets no role, so its name turns up in the note of things not
        // stored. "several" stays false here, so an organization cell is never split at " ::: ".
        if (k.role == Role::organization || k.role == Role::department)
            return {number == 1 ? k.role : Role::none, 0};
        // E-mail numbers become ranks from 0, so "E-mail 1" stands level with "Primary Email". The
        // others start at 11, clear of the sets 0 to 2 of the named columns: "Address 1 - City" is
        // set 11 and cannot mix with a work address, which is set 1.
        const int set =
            k.role == Role::email || k.role == Role::email_type ? number - 1 : 10 + number;
        return {k.role, set, true};
    }
    return {};
}

// The Chinese headers: hxcard's own labels (a CSV made from its cards, the
// three address and note lines as 地址 and 备注 three times or numbered), and
// those of the Chinese Thunderbird and Outlook.
struct ChineseNamed {
    // char8_t literals are UTF-8 whatever character set the compiler uses for plain strings.
    // Comparing them with a std::string therefore takes the cast to const char* seen in column_of.
    const char8_t* name;
    Role role;
    int set;
};
// Only simplified forms belong here, since column_of replaces the traditional characters listed in
// header_simplified before it searches. A new header with other traditional characters needs its
// pairs added there.
constexpr ChineseNamed chinese_columns[] = {
    {u8"姓名", Role::display_name, 0},
    {u8"显示名称", Role::display_name, 0},
    {u8"显示名", Role::display_name, 0},
    {u8"全名", Role::display_name, 0},
    {u8"名称", Role::display_name, 0},
    {u8"名", Role::given, 0},
    {u8"名字", Role::given, 0},
    {u8"中间名", Role::middle, 0},
    {u8"姓", Role::family, 0},
    {u8"姓氏", Role::family, 0},
    {u8"公司", Role::organization, 0},
    {u8"单位", Role::organization, 0},
    {u8"组织", Role::organization, 0},
    {u8"工作单位", Role::organization, 0},
    {u8"部门", Role::department, 0},
    {u8"电子邮件", Role::email, 0},
    {u8"主要电子邮件", Role::email, 0},
    {u8"首选电子邮件", Role::email, 0},
    {u8"电子邮件地址", Role::email, 0},
    {u8"邮箱", Role::email, 0},
    {u8"次要电子邮件", Role::email, 1},
    {u8"第二电子邮件", Role::email, 1},
    {u8"电子邮件 2 地址", Role::email, 1},
    {u8"电子邮件 3 地址", Role::email, 2},
    {u8"电话", Role::voice, 0},
    {u8"工作电话", Role::voice, 0},
    {u8"商务电话", Role::voice, 0},
    {u8"单位电话", Role::voice, 0},
    {u8"办公电话", Role::voice, 0},
    {u8"电话号码", Role::voice, 0},
    {u8"家庭电话", Role::voice, 1},
    {u8"住宅电话", Role::voice, 1},
    {u8"商务电话 2", Role::voice, 1},
    {u8"移动电话", Role::voice, 2},
    {u8"移动电话号码", Role::voice, 2},
    {u8"手机", Role::voice, 2},
    {u8"行动电话", Role::voice, 2},
    {u8"住家电话", Role::voice, 1},
    {u8"公司电话", Role::voice, 0},
    {u8"手机号码", Role::voice, 2},
    {u8"寻呼机号码", Role::voice, 3},
    {u8"寻呼机", Role::voice, 3},
    {u8"传真", Role::fax, 0},
    {u8"传真号码", Role::fax, 0},
    {u8"商务传真", Role::fax, 0},
    {u8"工作传真", Role::fax, 0},
    {u8"住宅传真", Role::fax, 1},
    {u8"家庭传真", Role::fax, 1},
    {u8"备注", Role::notes, 0},
    {u8"附注", Role::notes, 0},
    {u8"注释", Role::notes, 0},
    {u8"地址", Role::formatted, 0},
    {u8"地址1", Role::address_line, 0},
    {u8"地址2", Role::address_line, 1},
    {u8"地址3", Role::address_line, 2},
    {u8"地址 1", Role::address_line, 0},
    {u8"地址 2", Role::address_line, 1},
    {u8"地址 3", Role::address_line, 2},
    {u8"备注1", Role::note_line, 0},
    {u8"备注2", Role::note_line, 1},
    {u8"备注3", Role::note_line, 2},
    {u8"备注 1", Role::note_line, 0},
    {u8"备注 2", Role::note_line, 1},
    {u8"备注 3", Role::note_line, 2},
    // Thunderbird: work address (set 1) before home address (set 2).
    {u8"工作地址", Role::street, 1},
    {u8"工作地址 2", Role::street2, 1},
    {u8"工作所在城市", Role::city, 1},
    {u8"工作城市", Role::city, 1},
    {u8"工作所在州/省", Role::region, 1},
    {u8"工作所在省", Role::region, 1},
    {u8"工作邮政编码", Role::postal_code, 1},
    {u8"工作邮编", Role::postal_code, 1},
    {u8"工作所在国家/地区", Role::country, 1},
    {u8"工作国家/地区", Role::country, 1},
    {u8"家庭地址", Role::street, 2},
    {u8"家庭地址 2", Role::street2, 2},
    {u8"家庭所在城市", Role::city, 2},
    {u8"家庭城市", Role::city, 2},
    {u8"家庭所在州/省", Role::region, 2},
    {u8"家庭所在省", Role::region, 2},
    {u8"家庭邮政编码", Role::postal_code, 2},
    {u8"家庭邮编", Role::postal_code, 2},
    {u8"家庭所在国家/地区", Role::country, 2},
    {u8"家庭国家/地区", Role::country, 2},
    // Outlook: business (set 1), home (set 2).
    {u8"商务地址 街道", Role::street, 1},
    {u8"商务地址 街道 2", Role::street2, 1},
    {u8"商务地址 市/县", Role::city, 1},
    {u8"商务地址 省/市/自治区", Role::region, 1},
    {u8"商务地址 邮政编码", Role::postal_code, 1},
    {u8"商务地址 国家/地区", Role::country, 1},
    {u8"住宅地址 街道", Role::street, 2},
    {u8"住宅地址 街道 2", Role::street2, 2},
    {u8"住宅地址 市/县", Role::city, 2},
    {u8"住宅地址 省/市/自治区", Role::region, 2},
    {u8"住宅地址 邮政编码", Role::postal_code, 2},
    {u8"住宅地址 国家/地区", Role::country, 2},
};

// The traditional forms of the characters in those headers, as files from
// Taiwan and Hong Kong write them (電話, 傳真, 備註, 電子郵件地址, 商務地址 市/縣).
constexpr std::pair<const char8_t*, const char8_t*> header_simplified[] = {
    {u8"電", u8"电"}, {u8"話", u8"话"}, {u8"傳", u8"传"}, {u8"備", u8"备"}, {u8"註", u8"注"},
    {u8"郵", u8"邮"}, {u8"顯", u8"显"}, {u8"稱", u8"称"}, {u8"單", u8"单"}, {u8"組", u8"组"},
    {u8"織", u8"织"}, {u8"門", u8"门"}, {u8"動", u8"动"}, {u8"機", u8"机"}, {u8"碼", u8"码"},
    {u8"號", u8"号"}, {u8"務", u8"务"}, {u8"辦", u8"办"}, {u8"區", u8"区"}, {u8"縣", u8"县"},
    {u8"國", u8"国"}, {u8"編", u8"编"}, {u8"釋", u8"释"}, {u8"間", u8"间"}, {u8"尋", u8"寻"},
    {u8"選", u8"选"}, {u8"職", u8"职"}, {u8"聯", u8"联"}, {u8"絡", u8"络"},
};

// A header in simplified characters. UTF-8 finds a character only where one
// starts, so replacing by text is safe.
std::string simplified_header(std::string name) {
    for (const auto& [from, to] : header_simplified) {
        const std::string_view f(reinterpret_cast<const char*>(from)),
            t(reinterpret_cast<const char*>(to));
        // The search resumes behind the inserted text, so it always moves forward. 電話 becomes 电话
        // in two rounds of the outer loop, one for each character.
        for (size_t at = name.find(f); at != std::string::npos; at = name.find(f, at + t.size()))
            name.replace(at, f.size(), t);
    }
    return name;
}

// The order matters: blanks go first so that the colon is the last character, and the colon goes
// before the exact comparisons. " Name: " thus becomes "name". The fixed names are tried before
// the numbered pattern, and a header neither knows gets the role none.
Column column_of(std::string_view header_cell) {
    std::string name = simplified_header(lower_trimmed(header_cell));
    // hxcard's labels end in a colon, full-width or not.
    if (name.ends_with("\xEF\xBC\x9A")) name.resize(name.size() - 3);
    else if (name.ends_with(':')) name.pop_back();
    for (const Named& n : named_columns)
        if (name == n.name) return {n.role, n.set};
    for (const ChineseNamed& n : chinese_columns)
        if (name == reinterpret_cast<const char*>(n.name)) return {n.role, n.set};
    return numbered_column(name);
}

// Columns that hxcard's labels name more than once (地址 and 备注 for its
// three lines each) become the lines in their order.
void number_repeated_lines(std::vector<Column>& columns) {
    // Left alone, several such columns would share one variable in card_from_row, and the last
    // filled cell would replace the others. A single column stays as it is, and its text is split
    // into lines instead. Google's numbered columns are left out of the count.
    for (const Role role : {Role::formatted, Role::notes}) {
        size_t count = 0;
        for (const Column& c : columns) count += c.role == role && c.set == 0 && !c.several;
        if (count < 2) continue;
        int line = 0;
        for (Column& c : columns) {
            if (c.role != role || c.set != 0 || c.several) continue;
            c = line < 3
                    ? Column{role == Role::formatted ? Role::address_line : Role::note_line, line}
                    : Column{};
            ++line;
        }
    }
}

// The eleven fields in file order, for a file without a header.
std::optional<Field> headerless_field(size_t column) {
    // No field answers to columns from the twelfth on; the caller puts their cells into a note.
    if (column >= book::card_field_count) return std::nullopt;
    return book::file_field_order[column];
}

struct Address {
    AddressParts parts;
    std::string street2, formatted;
    bool any() const {
        // Joining everything and testing the result once is the same as asking whether at least
        // one part is filled.
        return !(parts.po_box + parts.extended + parts.street + parts.locality + parts.region +
                 parts.postal_code + parts.country + street2 + formatted)
                    .empty();
    }
    std::array<std::string, 3> lines() const {
        AddressParts p = parts;
        // The second street line is joined to a copy of the parts, so the call changes nothing in
        // the address and can be repeated.
        p.street = join_words({p.street, street2});
        const std::array<std::string, 3> l = address_lines(p);
        // The separate parts win over the formatted text. A Google row that has both is therefore
        // placed by street, city and country, and the formatted column counts only when no part
        // gave a line.
        if (l[0].empty() && l[1].empty() && l[2].empty()) return split_lines(formatted);
        return l;
    }
};

// Google writes several values of one kind into one cell, " ::: " between them.
std::vector<std::string> cell_values(const std::string& cell) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t sep = cell.find(" ::: ", at);
        out.push_back(cell.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
        if (sep == std::string::npos) break;
        // The separator is five characters long. "a ::: b" gives "a" and "b"; a cell without a
        // separator gives itself, so the result has at least one element, which may be empty.
        at = sep + 5;
    }
    return out;
}

// Matches the type anywhere in the text and in either case, so "Work Fax", which append_csv_card
// writes, is recognized when the file is read back.
bool mentions_fax(std::string_view type) {
    return lower_trimmed(type).find("fax") != std::string::npos;
}

// Works in two passes. The loop only collects the cells by role; the fields are settled after it,
// when types, ranks and rival values are all known, so the result does not hang on a type standing
// before its value. The names are the cells of the header and serve only to label what was not
// stored.
IncomingCard card_from_row(const CsvRecord& row, const std::vector<Column>& columns,
                           const std::vector<std::string>& names) {
    IncomingCard in;
    in.line = row.line;
    std::string display, given, middle, family, organization, department, notes;
    struct Email {
        int set;
        std::string text;
        bool several;
    };
    std::vector<Email> emails;
    std::vector<std::pair<bool, std::string>> phones;  // fax?, value in column order
    std::map<int, std::string> phone_types, phone_values;
    std::map<int, Address> addresses;
    std::array<std::string, 3> own_address, own_notes;  // hxcard's lines, by its labels
    std::string skipped;

    for (size_t c = 0; c < row.cells.size(); ++c) {
        const std::string& cell = row.cells[c];
        // Skipping empty cells here keeps an empty column from wiping out what an earlier column
        // of the same role supplied. Of two filled ones the later wins for most single-valued
        // roles, while the display name keeps the first.
        if (cell.empty()) continue;
        // A row may have more cells than the header. The surplus gets the role none and is
        // reported by its column number, counted from 1.
        const Column col = c < columns.size() ? columns[c] : Column{};
        // The map entry is created on first use, so an address exists only if the row has a filled
        // cell for it.
        const auto address = [&]() -> Address& { return addresses[col.set]; };
        switch (col.role) {
        case Role::display_name:
            if (display.empty()) display = cell;
            break;
        case Role::given: given = cell; break;
        case Role::middle: middle = cell; break;
        case Role::family: family = cell; break;
        case Role::organization: organization = cell; break;
        case Role::department: department = cell; break;
        case Role::email: emails.push_back({col.set, cell, col.several}); break;
        case Role::email_type: break;
        // Work, home, mobile and plain telephone columns are taken in the order they stand in the
        // file, without ranking by set.
        case Role::voice:
        case Role::fax: phones.emplace_back(col.role == Role::fax, cell); break;
        case Role::phone_type: phone_types[col.set] = cell; break;
        case Role::phone_value: phone_values[col.set] = cell; break;
        case Role::notes: notes = cell; break;
        case Role::street: address().parts.street = cell; break;
        case Role::street2: address().street2 = cell; break;
        case Role::po_box: address().parts.po_box = cell; break;
        case Role::extended: address().parts.extended = cell; break;
        case Role::city: address().parts.locality = cell; break;
        case Role::region: address().parts.region = cell; break;
        case Role::postal_code: address().parts.postal_code = cell; break;
        case Role::country: address().parts.country = cell; break;
        case Role::formatted: address().formatted = cell; break;
        case Role::address_type: break;
        case Role::address_line: own_address[static_cast<size_t>(col.set)] = cell; break;
        case Role::note_line: own_notes[static_cast<size_t>(col.set)] = cell; break;
        case Role::none:
            if (!skipped.empty()) skipped += "; ";
            skipped += (c < names.size() && !names[c].empty() ? names[c]
                                                              : "column " + std::to_string(c + 1)) +
                       ": " + cell;
            break;
        }
    }
    // Numbered telephones come after the named ones, in the order of their numbers. All values of
    // one cell share its type; a missing type column yields an empty string here, which counts as
    // no fax.
    for (const auto& [set, text] : phone_values)
        for (std::string& v : cell_values(text))
            phones.emplace_back(mentions_fax(phone_types[set]), std::move(v));

    CardValues& v = in.values;
    // The name parts matter only when no display name was given.
    value(v, Field::name) =
        !display.empty() ? display : join_name(family, join_words({given, middle}));
    value(v, Field::company) = join_words({organization, department});

    // The primary address goes first even if its column stands after the secondary one. The sort
    // is stable, so addresses of equal rank keep the order of their columns.
    std::stable_sort(emails.begin(), emails.end(),
                     [](const Email& a, const Email& b) { return a.set < b.set; });
    // The first address fills the field, and each further one becomes a note of its own. Only
    // Google's cells are split at " ::: "; another column's cell is taken whole.
    for (const Email& email : emails) {
        for (std::string& e :
             email.several ? cell_values(email.text) : std::vector<std::string>{email.text}) {
            if (value(v, Field::email).empty()) value(v, Field::email) = e;
            else in.notes.push_back({row.line, "another e-mail address, not stored: " + e});
        }
    }
    for (const auto& [fax, number] : phones) {
        std::string& slot = value(v, fax ? Field::fax : Field::telephone);
        // Splitting a cell at " ::: " can leave empty pieces; they must not give rise to a note.
        if (number.empty()) continue;
        if (slot.empty()) slot = number;
        else
            in.notes.push_back(
                {row.line, std::string(fax ? "another fax number" : "another telephone number") +
                               ", not stored: " + number});
    }
    // The card's own address lines come before any other address. If at least one is filled, every
    // address from the map ends up in a note.
    bool placed = !(own_address[0] + own_address[1] + own_address[2]).empty();
    if (placed) set_address_lines(v, own_address);
    // The map is ordered by set, which makes the order of preference: 0 for a plain address
    // column, 1 for work, 2 for home, then Google's from 11 up. The first that holds something is
    // placed, and the others are reported.
    for (const auto& [set, address] : addresses) {
        if (!address.any()) continue;
        const std::array<std::string, 3> lines = address.lines();
        if (!placed) {
            set_address_lines(v, lines);
            placed = true;
        } else {
            in.notes.push_back({row.line, "a second address, not stored: " +
                                              join_words({lines[0], lines[1], lines[2]})});
        }
    }
    // Three cases: only general notes (or none at all), which are split into lines; only the
    // card's own note lines, which keep their places, blank ones between them included; or both,
    // which are run together with the general notes first and then split anew.
    if ((own_notes[0] + own_notes[1] + own_notes[2]).empty()) set_note_lines(v, split_lines(notes));
    else if (notes.empty()) set_note_lines(v, own_notes);
    else
        set_note_lines(v, split_lines(notes + "\n" + own_notes[0] + "\n" + own_notes[1] + "\n" +
                                      own_notes[2]));
    if (!skipped.empty()) in.notes.push_back({row.line, "not stored: " + skipped});
    return in;
}

// Cells go by position into the fields in file order, and a short row leaves the remaining fields
// empty. With eleven fields, a filled twelfth cell is reported as "column 12: ..." and an empty
// one is passed over.
IncomingCard card_from_plain_row(const CsvRecord& row) {
    IncomingCard in;
    in.line = row.line;
    std::string extra;
    for (size_t c = 0; c < row.cells.size(); ++c) {
        if (const std::optional<Field> f = headerless_field(c)) {
            value(in.values, *f) = row.cells[c];
        } else if (!row.cells[c].empty()) {
            if (!extra.empty()) extra += "; ";
            extra += "column " + std::to_string(c + 1) + ": " + row.cells[c];
        }
    }
    if (!extra.empty()) in.notes.push_back({row.line, "not stored: " + extra});
    return in;
}

// Whether the text is one e-mail address or several separated by commas,
// as abook keeps them.
bool email_list(std::string_view text) {
    // The test uses <= so that an empty last piece is examined too: "a@b," fails for the nothing
    // behind its comma, and an empty text fails as well. When no comma is left, end is the size,
    // and at = end + 1 ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view address = text.substr(at, end - at);
        const size_t sign = address.find('@');
        // Each address needs something on both sides of its single @ and no blank or tab.
        // "a@b,c@d" passes, whereas "a@b, c@d" does not, because of the blank after the comma.
        if (sign == 0 || sign == std::string_view::npos || sign + 1 == address.size() ||
            address.find_first_of(" \t@", sign + 1) != std::string_view::npos ||
            address.find_first_of(" \t") != std::string_view::npos)
            return false;
        at = end + 1;
    }
    return true;
}

// abook writes its "csv" without a header, five cells a record: the name,
// the e-mail addresses (separated by commas), the telephone, the notes and
// the nickname. Five cells in HXCARD.DBS order (the name, the company and
// the address) whose company is empty throughout look the same but for the
// addresses: without one the file keeps that order, which stores every cell.
bool abook_rows(const CsvText& csv) {
    // A single record that does not fit rules abook out for the whole file. Records without an
    // address are allowed, but at least one must have one, or the result stays false.
    bool addresses = false;
    for (const CsvRecord& row : csv.records) {
        if (row.cells.size() != 5 || (!row.cells[1].empty() && !email_list(row.cells[1])))
            return false;
        addresses = addresses || !row.cells[1].empty();
    }
    return addresses;
}

// Reads cells 0 to 4 without checking, so it may be called only for rows that abook_rows has
// accepted as having five.
IncomingCard card_from_abook_row(const CsvRecord& row) {
    IncomingCard in;
    in.line = row.line;
    value(in.values, Field::name) = row.cells[0];
    const std::string& emails = row.cells[1];
    // Without a comma the position is npos, and substr then takes the whole cell. Of "a@b,c@d,e@f"
    // the card keeps a@b, and one note names "c@d,e@f".
    const size_t comma = emails.find(',');
    value(in.values, Field::email) = emails.substr(0, comma);
    if (comma != std::string::npos)
        in.notes.push_back(
            {row.line, "another e-mail address, not stored: " + emails.substr(comma + 1)});
    value(in.values, Field::telephone) = row.cells[2];
    set_note_lines(in.values, split_lines(row.cells[3]));
    if (!row.cells[4].empty())
        in.notes.push_back({row.line, "not stored: Nickname: " + row.cells[4]});
    return in;
}

}  // namespace

void append_csv_header(std::string& out, CsvColumns columns) {
    bool first = true;
    // The names go out unquoted, which holds as long as none contains a comma, a quotation mark or
    // a line end.
    const auto add = [&](const char* name) {
        if (!first) out += ',';
        first = false;
        out += name;
    };
    // The same choice of columns must be passed to append_csv_card for the rows below, or the
    // cells will not stand under their names. Any value other than thunderbird selects Google's
    // columns.
    if (columns == CsvColumns::thunderbird) {
        for (const char* name : thunderbird_header) add(name);
    } else {
        for (const char* name : google_header) add(name);
    }
    out += "\r\n";
}

void append_csv_card(std::string& out, const CardValues& values, CsvColumns columns) {
    const NameParts n = split_name(value(values, Field::name));
    if (columns == CsvColumns::thunderbird) {
        // The cells start out empty, and only the columns a card can fill are set. The indexes are
        // positions in thunderbird_header: the three address lines go to Work Address (18), Work
        // City (20) and Work Country (23), which are all read back as set 1.
        std::array<std::string, std::size(thunderbird_header)> cells;
        cells[0] = n.given;
        cells[1] = n.family;
        cells[2] = value(values, Field::name);
        cells[4] = value(values, Field::email);
        cells[7] = value(values, Field::telephone);
        cells[9] = value(values, Field::fax);
        cells[18] = value(values, Field::address1);
        cells[20] = value(values, Field::address2);
        cells[23] = value(values, Field::address3);
        cells[26] = value(values, Field::company);
        cells[36] = joined_notes(values);
        append_row(out, cells);
        return;
    }
    std::array<std::string, std::size(google_header)> cells;
    // Fills a type cell and the value cell after it, or neither, so that no type stands beside an
    // empty value.
    const auto typed = [&](size_t type_cell, const char* type, const std::string& text) {
        if (text.empty()) return;
        cells[type_cell] = type;
        cells[type_cell + 1] = text;
    };
    cells[0] = value(values, Field::name);
    cells[1] = n.given;
    cells[2] = n.family;
    cells[3] = joined_notes(values);
    typed(4, "Work", value(values, Field::email));
    typed(6, "Work", value(values, Field::telephone));
    typed(8, "Work Fax", value(values, Field::fax));
    const std::string label = address_label(values);
    // The address is written twice, as one formatted text and as three parts. An address without a
    // label leaves all five cells empty, the type included.
    if (!label.empty()) {
        cells[10] = "Work";
        cells[11] = label;
        cells[12] = value(values, Field::address1);
        cells[13] = value(values, Field::address2);
        cells[14] = value(values, Field::address3);
    }
    typed(15, "Work", value(values, Field::company));
    append_row(out, cells);
}

// Makes one card per record, in file order, leaving out the header if there is one. The first
// record's cells double as column names, so they are looked up before it is known whether they are
// data.
std::vector<IncomingCard> cards_from_csv(const CsvText& csv) {
    std::vector<IncomingCard> cards;
    if (csv.records.empty()) return cards;
    const CsvRecord& first = csv.records.front();
    std::vector<Column> columns;
    bool header = false;
    for (const std::string& cell : first.cells) {
        columns.push_back(column_of(cell));
        // One known name is enough to make the first record a header; the columns beside it that
        // are not known keep the role none.
        if (columns.back().role != Role::none) header = true;
    }
    number_repeated_lines(columns);
    // Checked only without a header, and over all records before the first card is made, so that a
    // file is never read partly in one order and partly in the other.
    const bool abook = !header && abook_rows(csv);
    for (size_t r = header ? 1 : 0; r < csv.records.size(); ++r) {
        const CsvRecord& row = csv.records[r];
        cards.push_back(header  ? card_from_row(row, columns, first.cells)
                        : abook ? card_from_abook_row(row)
                                : card_from_plain_row(row));
    }
    return cards;
}

}  // namespace exchange
