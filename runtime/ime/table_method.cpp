/*
 * Turns keys typed under a letter-named code table into candidate lists on the input bar. A table
 * is read into a staging array, checked, then copied over the buffer PinYin otherwise uses, so
 * PinYin's use counts and dictionary have to be put away before the copy and brought back when the
 * table is left. Each accepted key is appended to the entry and looked up again, first in the code
 * table, then in the optional phrase file. The table's selection mode, the entry state and the
 * warned flag together decide whether a key extends the code, selects, or only sounds a tone.
 */
#include "runtime/ime/table_method.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

// The use counts of the 3755 level-1 characters: 470 paragraphs.
constexpr uint32_t counts_paragraphs = (dict::kUseCountBytes + 15) / 16;

bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }

std::string_view typed(const ImeState& ime) {
    return {reinterpret_cast<const char*>(ime.key_buffer.data()),
            static_cast<size_t>(ime.key_count)};
}

// One character takes two bytes, so anything shorter is no list.
bool list_on_show(const ImeState& ime) { return ime.candidates && ime.candidate_length >= 2; }

// Drops the list and the entry state but keeps the typed keys, which are drawn again; an
// incomplete code can therefore still be continued.
void empty_list(ImeContext& ctx) {
    ImeState& ime = ctx.io.ime;
    ime.candidate_length = 0;
    ime.label_count = 0;
    ime.entry_state = EntryState::none;
    imode_draw_keys(ctx);
}

void redraw(ImeContext& ctx) {
    const ImeState& ime = ctx.io.ime;
    if (list_on_show(ime)) cand_page(ctx, ime.page_first);
    else imode_draw_keys(ctx);
}

// Selects from the list on show as if `key` had been pressed. Setting warned means that a Space in
// selection mode 2 is not held back by the warning tone again.
void select(ImeContext& ctx, TableMethod& t, uint16_t key) {
    ctx.io.ime.candidate_selection_flag = false;
    cand_select(ctx, key);
    t.warned = true;
}

// The characters whose code lies in [low, high), in row and column order, at
// most `limit` of them, into the display list in stored form.
size_t collect(const TableMethod& t, uint32_t low, uint32_t high, size_t limit,
               std::span<uint8_t> out) {
    const dict::CodeTable& table = t.table;
    // Two bytes are written per character, so the room in `out` caps the count as well as `limit`.
    const size_t most = std::min(limit, out.size() / 2);
    size_t n = 0;
    const uint8_t* codes = table.bytes.data() + dict::kTableCodesOffset;
    for (uint32_t r = 0; r < table.row_count && n < most; ++r) {
        const uint8_t* row = codes + static_cast<size_t>(r) * dict::kTableRowBytes;
        for (int c = 0; c < 94 && n < most; ++c) {
            const uint8_t* p = row + 4 * c;
            const uint32_t code = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 |
                                  static_cast<uint32_t>(p[3]) << 24;
            // A zero cell is a character without a code. The range is half open, so an exact
            // lookup passes value and value + 1.
            if (code == 0 || code < low || code >= high) continue;
            // Stored form is the GB code with bit 7 clear: with first_row 16, r 0 and c 0 the
            // bytes are 0x30 0x21, which is B0A1 once bit 7 is set in both.
            out[2 * n] = static_cast<uint8_t>(table.header.first_row + r + 0x20);
            out[2 * n + 1] = static_cast<uint8_t>(c + 1 + 0x20);
            ++n;
        }
    }
    return 2 * n;
}

void show(ImeContext& ctx, TableMethod& t, size_t length, CandMode mode, EntryState state) {
    ctx.io.ime.entry_state = state;
    cand_show(ctx, t.list.data(), static_cast<int>(length), mode);
}

// The end of a key that found nothing: the beep, then the entry closes or the
// key is taken back, by selection mode.
uint16_t nothing_found(ImeContext& ctx, TableMethod& t) {
    error_beep(ctx.io);
    // With a selection mode other than 0 the whole entry is given up. In mode 0 only the last key
    // goes, and the list found for the keys before it is drawn again.
    if (t.table.header.selection_mode != 0) {
        imode_cancel_entry(ctx);
    } else {
        ctx.io.ime.remove_last_key();
        if (ctx.io.ime.key_count == 0) empty_list(ctx);
        else redraw(ctx);
    }
    return 0;
}

// A digit of a complete code in a letters-and-digits table: it selects from
// the list on show instead.
uint16_t digit_selects(ImeContext& ctx, TableMethod& t, uint16_t key) {
    // The digit was appended as a code key before the lookup, so it has to come off before it can
    // serve as a list choice.
    ctx.io.ime.remove_last_key();
    select(ctx, t, key);
    return 0;
}

// Steps after the keys changed: the lookup of the code table, then of the
// phrase file.
uint16_t look_up(ImeContext& ctx, TableMethod& t, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const dict::CodeTableHeader& h = t.table.header;
    if (ime.key_count == 0) {
        // Backspace can take the last key away; there is then nothing to look up and the old list
        // must go.
        empty_list(ctx);
        return 0;
    }
    const bool complete = ime.key_count >= h.max_length;
    const bool digit = is_digit(key);
    const bool letters_digits = h.key_kind == static_cast<uint8_t>(dict::KeyKind::letters_digits);
    size_t length = 0;
    if (h.has_codes && t.table.row_count > 0) {
        const uint32_t value = dict::code_value(h, typed(ime));
        length = collect(t, value, value + 1, t.list.size() / 2, t.list);
        // A full code outside mode 0 is delivered without waiting: a lone character (length 2) is
        // selected as though Space had been pressed, while several sound a tone and wait for a
        // choice.
        if (length > 0 && h.selection_mode != 0 && complete) {
            dict::sort_by_use(t.dicts.pinyin, t.list.data(), length, true);
            show(ctx, t, length, CandMode::plain, EntryState::delivered);
            t.warned = true;
            if (length == 2) {
                select(ctx, t, ' ');
                return 0;
            }
            warning_tone(ctx.io);
        }
        // Nothing has exactly this code, but longer codes may begin with it. In mode 2 with a
        // phrase file this search is skipped and the phrases are tried directly.
        if (length == 0 && !complete && (h.selection_mode < 2 || !t.phrases)) {
            // The multiplier of the last typed key is the span of codes sharing these keys. If
            // value is 5000 and step 50, the codes 5000 to 5049 are collected.
            const uint32_t step = h.multipliers[static_cast<size_t>(ime.key_count - 1)];
            // The sum is made in 64 bits and capped, because a 32-bit sum could wrap to a small
            // upper bound and the search would find nothing.
            const uint64_t high = std::min<uint64_t>(uint64_t{value} + step, 0xFFFFFFFFull);
            length = collect(t, value, static_cast<uint32_t>(high), table_prefix_chars, t.list);
        }
    }
    if (length > 0) {
        dict::sort_by_use(t.dicts.pinyin, t.list.data(), length, true);
        // Only mode 0 lets the bar reorder the list; the other modes show it as sorted by use.
        show(ctx, t, length, h.selection_mode == 0 ? CandMode::reorder : CandMode::plain,
             EntryState::candidates);
        return 0;
    }
    if (t.phrases) {
        const size_t n = phrase_entries(*t.phrases, typed(ime), t.scratch, t.list);
        if (n > 0) {
            // Two bytes are a single character, shown under the state used for characters;
            // anything longer counts as words.
            show(ctx, t, n, CandMode::plain, n > 2 ? EntryState::words : EntryState::candidates);
            // As with characters, a full code with fewer than two labels selects at once, and a
            // longer list sounds the tone.
            if (h.selection_mode != 0 && complete) {
                t.warned = true;
                if (ime.label_count < 2) select(ctx, t, ' ');
                else warning_tone(ctx.io);
            }
            return 0;
        }
        // An unfinished code without a phrase is no error here: the keys stay and more can be
        // typed.
        if (!complete) {
            empty_list(ctx);
            return 0;
        }
        // The digit completed a code that does not exist, so it is read as a choice from the
        // earlier list instead of being refused.
        if (letters_digits && digit) return digit_selects(ctx, t, key);
        return nothing_found(ctx, t);
    }
    if (complete && letters_digits && digit) return digit_selects(ctx, t, key);
    return nothing_found(ctx, t);
}

void show_message(ImeContext& ctx, const char* text) { imode_short_message(ctx, text); }

}  // namespace

StreamPhraseSource::StreamPhraseSource(std::unique_ptr<pc::DosStream> stream)
    : stream_(std::move(stream)) {
    // The size comes from seeking to the end. If that fails size_ stays 0, and read_at then
    // refuses a read of even one byte.
    if (stream_ && stream_->seek(0, pc::SeekFrom::end) == 0) {
        const int64_t end = stream_->tell();
        size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
}

StreamPhraseSource::~StreamPhraseSource() = default;

bool StreamPhraseSource::read_at(uint64_t offset, uint8_t* out, size_t count) {
    // The offset is compared first so that the subtraction cannot wrap; offset + count is never
    // formed, as it could overflow. A short read also counts as failure.
    if (!stream_ || offset > size_ || size_ - offset < count) return false;
    if (stream_->seek(static_cast<int64_t>(offset), pc::SeekFrom::start) != 0) return false;
    return stream_->read(out, count) == count;
}

// Scans one bucket of zero-ended records, each holding the key bytes and then the word. Key bytes
// are the typed character less 47, so '0' is stored as 1 and 'a' as 50, and neither is mistaken
// for the ending zero.
size_t phrase_entries(dict::PhraseSource& src, std::string_view keys, std::span<uint8_t> scratch,
                      std::span<uint8_t> out) {
    if (keys.empty()) return 0;
    const size_t n = dict::read_phrase_bucket(src, dict::phrase_bucket(keys), scratch);
    const std::span<const uint8_t> bucket(scratch.data(), n);
    size_t written = 0;
    size_t p = 0;
    while (p < n) {
        size_t q = p;
        size_t k = 0;
        // A record byte stands for the typed key 47 above it.
        while (k < keys.size() && q < n && bucket[q] != 0 &&
               static_cast<uint8_t>(keys[k]) - bucket[q] == 47) {
            ++k;
            ++q;
        }
        size_t end = q;
        while (end < n && bucket[end] != 0) ++end;
        // All keys matched and a word byte follows at once. If another key byte follows, the
        // record belongs to a longer code and is passed over.
        if (k == keys.size() && q < n && bucket[q] > 0xA0) {
            // Whole characters of the word only.
            const size_t length = (end - q) & ~size_t{1};
            // A word that does not fit is skipped without ending the scan, so a shorter one
            // further on may still be taken.
            if (length >= 2 && written + length <= out.size()) {
                for (size_t i = 0; i < length; ++i) {
                    uint8_t b = bucket[q + i];
                    const bool lead = i == 0 && length > 2;
                    if (!lead) b = static_cast<uint8_t>(b & 0x7F);
                    out[written + i] = b;
                }
                written += length;
            }
        }
        p = end + 1;
    }
    return written;
}

int load_table_method(ImeContext& ctx, TableMethod& t, uint8_t letter) {
    ImeState& ime = ctx.io.ime;
    dict::PinyinDictionary& py = t.dicts.pinyin;
    char name[16];
    char message[64];
    std::snprintf(message, sizeof message, table_missing_text, letter);
    // Setting bit 0x20 makes the letter lower case: 'B' (0x42) becomes 'b' (0x62).
    std::snprintf(name, sizeof name, "hxinput%c.dic", static_cast<char>(letter | 0x20));
    const int handle = open_dict_file(t.dos, t.dirs, t.paths, name, t.dirs.dictionary);
    if (handle < 0) {
        show_message(ctx, message);
        return -1;
    }
    uint32_t got = 0;
    // A read may return fewer bytes than asked, so reading goes on until end of file, an error or
    // a full staging array.
    while (got < t.staging.size()) {
        const int32_t n = t.dos.read(handle, t.staging.data() + got,
                                     static_cast<uint32_t>(t.staging.size() - got));
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
    }
    t.dos.close(handle);
    // This view over staging serves only the check; t.table is opened later over the shared
    // buffer, where the table will stay.
    dict::CodeTable checked;
    if (py.buffer.size() < dict::kTableMaxBytes ||
        dict::table_open(checked, std::span<const uint8_t>(t.staging.data(), got)) != 0) {
        // A damaged table is refused like a missing one: nothing has changed.
        show_message(ctx, message);
        return -1;
    }

    // True only while PinYin's own data is in the buffer. When one table replaces another this
    // must be skipped, since the buffer then holds a table and not a dictionary to save.
    if (py.active_table == 0 && !ime.table_loaded && !ime.pinyin_unavailable) {
        // PinYin gives up the buffer: its counts go aside, the dictionary is saved.
        if (!t.counts_block) t.counts_block = allocate_block(t.dos, t.blocks, counts_paragraphs);
        if (!t.counts_block) show_message(ctx, no_freq_ram_text);
        // Without a block an empty span is passed and table_leave restores no counts. This and the
        // save must come before the copy below overwrites the buffer.
        pinyin_set_counts_aside(py, t.counts_block
                                        ? std::span<uint8_t>(t.counts_block, dict::kUseCountBytes)
                                        : std::span<uint8_t>());
        dict::save_pinyin_dictionary(t.dos, t.dirs, t.dicts, timer_ticks(ctx.io));
    }
    std::memcpy(py.buffer.data(), t.staging.data(), got);
    dict::table_open(t.table, std::span<const uint8_t>(py.buffer.data(), got));
    // Marks the buffer as a table's: table_leave reloads PinYin on seeing this, and
    // maintain_pinyin_character refuses to edit.
    py.active_table = static_cast<char>(letter);
    py.plain = false;
    py.entry_count = 0;

    // Lets go of the former table's phrases first, so they cannot answer for the new letter if it
    // has no phrase file. Such a missing file is no error.
    t.phrases.reset();
    std::snprintf(name, sizeof name, "hxcizu%c.dic", static_cast<char>(letter | 0x20));
    auto stream = fopen_dict_file(t.dos, t.dirs, t.paths, name, t.dirs.dictionary);
    if (stream) t.phrases = std::make_unique<StreamPhraseSource>(std::move(stream));

    ime.table_loaded = true;
    ime.table_letter = letter;
    ime.table_selection_mode = t.table.header.selection_mode;
    ime.table_name.fill(0);
    for (size_t i = 0; i < dict::kTableNameBytes && t.table.header.name[i]; ++i)
        ime.table_name[i] = t.table.header.name[i];
    t.warned = false;
    return 0;
}

void table_leave(ImeContext& ctx, TableMethod& t) {
    ImeState& ime = ctx.io.ime;
    dict::PinyinDictionary& py = t.dicts.pinyin;
    t.phrases.reset();
    // The table is a view into the shared buffer, so it is cleared before PinYin is read back over
    // those bytes.
    t.table = dict::CodeTable{};
    if (py.active_table == 0) return;
    py.active_table = 0;
    if (ime.pinyin_unavailable) return;
    // On failure both flags are set and the set-aside counts are not applied, as there is no
    // dictionary to receive them.
    if (dict::load_pinyin_dictionary(t.dos, t.dirs, t.paths, t.dicts, timer_ticks(ctx.io)) != 0) {
        ime.pinyin_unavailable = true;
        py.pinyin_unavailable = true;
        return;
    }
    if (t.counts_block)
        pinyin_restore_counts(py, std::span<const uint8_t>(t.counts_block, dict::kUseCountBytes));
}

uint16_t table_key(ImeContext& ctx, TableMethod& t, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    if (!ime.table_loaded || t.table.bytes.empty()) return key;
    const dict::CodeTableHeader& h = t.table.header;
    const bool keypad = ctx.io.input.keypad_digit;
    const EntryState state = ime.entry_state;
    const bool backspace = key == key::backspace;

    if (state != EntryState::none) {
        if (key == ',' || key == '.') return cand_page_key(ctx, key);
        if (key == '/') {
            imode_cancel_entry(ctx);
            return 0;
        }
        bool code_key = !ime.candidate_selection_flag;
        if (key == ' ') {
            code_key = false;
        } else if (is_digit(key) && code_key) {
            // A digit can extend the code only while there is room for it, and only from the keys
            // the table takes digits from: the keypad for a digits table, the main row for a
            // letters-and-digits table. Otherwise it selects.
            const bool incomplete =
                state <= EntryState::association || ime.key_count < h.max_length;
            const bool kind_digit =
                (keypad && h.key_kind == static_cast<uint8_t>(dict::KeyKind::digits)) ||
                (!keypad && h.key_kind == static_cast<uint8_t>(dict::KeyKind::letters_digits));
            code_key = incomplete && kind_digit;
        }
        if (!code_key) {
            ime.candidate_selection_flag = false;
            // In mode 2 the first Space on a list of three or more labels only sounds the tone.
            // The return leaves warned set, so a second Space selects.
            if (h.selection_mode == 2 && key == ' ' && ime.label_count >= 3 && !t.warned) {
                warning_tone(ctx.io);
                t.warned = true;
                return 0;
            }
            select(ctx, t, key);
            return 0;
        }
    }

    // A new code begins where the last one ended. Backspace takes a key back
    // from a full code instead of throwing the code away.
    const bool ended = state == EntryState::delivered || state == EntryState::association;
    const bool full = ime.key_count >= h.max_length;
    const bool mode2_done = h.selection_mode == 2 && ime.label_count >= 3 && t.warned;
    if (ended || (!backspace && (full || mode2_done))) imode_cancel_entry(ctx);
    t.warned = false;

    // Backspace normally reaches the table here, as a key outside its range. With no keys to take
    // back it goes to the field, like other keys outside the range.
    if (key < h.key_low || key > h.key_high) {
        if (backspace && ime.key_count > 0) {
            ime.remove_last_key();
            return look_up(ctx, t, key);
        }
        return key;
    }
    // A digits table takes its keys from the keypad alone; the same digits on the main row beep.
    const bool kind_ok = h.key_kind != static_cast<uint8_t>(dict::KeyKind::digits) || keypad;
    if (ime.key_count >= h.max_length || !kind_ok) {
        error_beep(ctx.io);
        return 0;
    }
    if (key >= 'A' && key <= 'Z') return key;
    ime.append_key(static_cast<uint8_t>(key));
    return look_up(ctx, t, key);
}

int table_reading(const TableMethod& t, uint8_t first, uint8_t second, char* out, int size) {
    if (!out || size < 1 || !t.table.header.has_codes) return 0;
    // Subtracting 0xA0 gives the row and column counted from 1: B0 A1 is row 16, column 1.
    const uint32_t code = dict::code_of(t.table, first - 0xA0, second - 0xA0);
    if (code == 0) return 0;
    const dict::KeyText keys = dict::keys_of_code(t.table, code);
    return std::snprintf(out, static_cast<size_t>(size), "%s", keys.bytes.data());
}

KeyResult TableMethod::key(ImeContext& ctx, uint16_t key) {
    return KeyResult::used_or_field(table_key(ctx, *this, key));
}

bool TableMethod::enter(ImeContext& ctx, uint8_t letter) {
    return load_table_method(ctx, *this, letter) == 0;
}

void TableMethod::leave(ImeContext& ctx) { table_leave(ctx, *this); }

void TableMethod::selected(ImeContext& ctx, const Selection& s) {
    // The use is counted before the selection is finished, and sort_by_use later orders lists from
    // the same dictionary object.
    if (s.bytes) dict::count_use(dicts.pinyin, s.bytes, static_cast<size_t>(s.length));
    cand_finish_selection(ctx, s);
}

int TableMethod::reading(uint8_t first, uint8_t second, char* out, int size) const {
    return table_reading(*this, first, second, out, size);
}

void table_method_install(ImeContext& ctx, TableMethod& t) {
    // Only the address is stored, so `t` must outlive its use through ctx.
    ctx.methods[static_cast<size_t>(InputMethod::table)] = &t;
}

}  // namespace hx
