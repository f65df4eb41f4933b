#include "runtime/ime/guobiao_method.h"

#include <cstdio>
#include <span>

#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/field_editor.h"
#include "runtime/ime/gbk_reading.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

constexpr int code_keys = 4;

bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }
bool is_hex_letter(uint16_t key) { return key >= 'a' && key <= 'f'; }

// One character takes two bytes, so a shorter list has nothing to choose.
bool list_on_show(const ImeState& ime) { return ime.candidates && ime.candidate_length >= 2; }

int digit_value(const ImeState& ime, int at) {
    return ime.key_buffer[static_cast<size_t>(at)] - '0';
}

int hex_value(uint8_t c) { return is_digit(c) ? c - '0' : c - 'a' + 10; }

// The byte of two code keys, from key `at` of the entry on.
int code_byte(const ImeState& ime, int at) {
    const auto& k = ime.key_buffer;
    return hex_value(k[static_cast<size_t>(at)]) * 16 + hex_value(k[static_cast<size_t>(at + 1)]);
}

bool any_gbk(const ImeContext& ctx) { return ctx.io.pc.config().text == gbk::Repertoire::gbk; }

// GBK codes whose lead byte is 81h-9Fh start with a decimal digit, which
// otherwise begins a QuWei code. GuoBiao reads such an entry as a GBK code
// when a hex letter follows (a QuWei code has none), or when its four digits
// name no QuWei code of a GB2312 row (rows 88 on are empty).
bool gbk_lead_digit(const ImeContext& ctx, uint8_t key) {
    return any_gbk(ctx) && (key == '8' || key == '9');
}

// The typed code is done: the character goes into the field, the keys leave
// the bar, the entry state is 1, and association follows when it is on.
void deliver(ImeContext& ctx, uint8_t first, uint8_t second) {
    ImeState& ime = ctx.io.ime;
    const uint8_t bytes[2] = {first, second};
    imode_cancel_entry(ctx);
    if (field_insert(ctx, bytes, -2) != 0) {
        error_beep(ctx.io);
        return;
    }
    ime.entry_state = EntryState::delivered;
    // Association knows GB2312's characters only.
    if (!ctx.io.settings.no_auto_lianxiang && !ime.association_unavailable &&
        ctx.hooks.assoc_show && gbk::is_gb2312(first, second))
        ctx.hooks.assoc_show(first, second);
}

void fail(ImeContext& ctx) {
    error_beep(ctx.io);
    imode_cancel_entry(ctx);
}

// The list of row r (1-94) in stored form.
void fill_row(CodeMethod& code, int r) {
    // The list is kept in CodeMethod because cand_show needs it to stay in place, and it is
    // rebuilt only when the row changes. Row 16, column 1 is stored as 30h 21h, which is B0 A1
    // with bit 7 set.
    if (code.row == r) return;
    for (int c = 0; c < 94; ++c) {
        code.row_list[static_cast<size_t>(2 * c)] = static_cast<uint8_t>(r + 0x20);
        code.row_list[static_cast<size_t>(2 * c + 1)] = static_cast<uint8_t>(c + 1 + 0x20);
    }
    code.row = r;
}

void show_list(ImeContext& ctx, uint8_t* list, int length) {
    ctx.io.ime.entry_state = EntryState::candidates;
    // plain keeps the characters in column order, with no reordering.
    cand_show(ctx, list, length, CandMode::plain);
}

// What the keys typed so far show: a row, a tenth of it, a finished code.
// `guobiao`: the entry was begun in GuoBiao, so four digits that make no
// QuWei code of a GB2312 row may still be a GBK code.
void after_quwei_key(ImeContext& ctx, CodeMethod& code, bool guobiao) {
    ImeState& ime = ctx.io.ime;
    const int n = ime.key_count;
    const int r = n >= 2 ? digit_value(ime, 0) * 10 + digit_value(ime, 1) : 0;
    const bool row_listed = r > 0 && r < 90;
    switch (n) {
    case 2:
        if (row_listed) {
            fill_row(code, r);
            show_list(ctx, code.row_list.data(), static_cast<int>(code.row_list.size()));
            return;
        }
        break;
    case 3:
        if (row_listed) {
            fill_row(code, r);
            const int d = digit_value(ime, 2);
            const int columns = d == 9 ? 4 : 10;
            show_list(ctx, code.row_list.data() + 2 * 10 * d, 2 * columns);
            return;
        }
        break;
    case code_keys: {
        const int column = digit_value(ime, 2) * 10 + digit_value(ime, 3);
        const bool quwei = r >= 1 && r <= 94 && column >= 1 && column <= 94;
        const int lead = code_byte(ime, 0);
        const int trail = code_byte(ime, 2);
        if (guobiao && gbk_lead_digit(ctx, ime.key_buffer[0]) && (!quwei || r > 87)) {
            if (gbk::is_double(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)))
                deliver(ctx, static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
            else fail(ctx);
        } else if (quwei) {
            deliver(ctx, static_cast<uint8_t>(r + 0xA0), static_cast<uint8_t>(column + 0xA0));
        } else {
            fail(ctx);
        }
        return;
    }
    default: break;
    }
    // No list for these keys (none yet, or a row past the hanzi).
    ime.candidate_length = 0;
    ime.label_count = 0;
    ime.entry_state = EntryState::none;
    imode_draw_keys(ctx);
}

// The QuWei part of both methods; `guobiao` as for after_quwei_key.
uint16_t quwei_entry_key(ImeContext& ctx, CodeMethod& code, uint16_t key, bool guobiao) {
    ImeState& ime = ctx.io.ime;
    // Paging, "/" and Space belong to a list on show; after a character with
    // no list they are text like any other key.
    if (ime.entry_open() && list_on_show(ime)) {
        if (key == ',' || key == '.') return cand_page_key(ctx, key);
        if (key == '/') {
            imode_cancel_entry(ctx);
            return 0;
        }
        if (key == ' ' || ime.candidate_selection_flag) {
            ime.candidate_selection_flag = false;
            cand_select(ctx, key);
            return 0;
        }
    }
    if (ime.entry_state == EntryState::delivered || ime.entry_state == EntryState::association)
        imode_cancel_entry(ctx);
    if (is_digit(key) && ime.key_count < code_keys) {
        ime.append_key(static_cast<uint8_t>(key));
    } else if (key == key::backspace && ime.key_count > 0) {
        ime.remove_last_key();
    } else {
        return key;
    }
    after_quwei_key(ctx, code, guobiao);
    return 0;
}

}  // namespace

uint16_t quwei_key(ImeContext& ctx, CodeMethod& code, uint16_t key) {
    return quwei_entry_key(ctx, code, key, false);
}

uint16_t guobiao_key(ImeContext& ctx, CodeMethod& code, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const int row = ctx.io.screen.geo.bottom_row;
    const int w = ctx.io.screen.geo.columns;
    if (ime.key_count == 0 || ime.entry_state == EntryState::delivered) {
        ime.quwei_code = is_digit(key);
        screen_set_default_colors(ctx.io, ctx.io.settings.bottom_line_color, true, row);
        screen_draw_text(ctx.io, ime.quwei_code ? "区位" : "国标", row, 0);
    }
    if (ime.quwei_code) {
        // A hex letter after a first 8 or 9: the digits begin a GBK code.
        const bool to_gbk = is_hex_letter(key) && ime.key_count >= 1 && ime.key_count < code_keys &&
                            gbk_lead_digit(ctx, ime.key_buffer[0]);
        if (!to_gbk) return quwei_entry_key(ctx, code, key, true);
        ime.quwei_code = false;
        ime.candidate_length = 0;
        ime.label_count = 0;
        ime.entry_state = EntryState::none;
        imode_clear_columns(ctx, 12, w - 22);
        screen_set_default_colors(ctx.io, ctx.io.settings.bottom_line_color, true, row);
        screen_draw_text(ctx.io, "国标", row, 0);
    }

    if (ime.entry_state >= EntryState::association) {
        if (key == ',' || key == '.') return cand_page_key(ctx, key);
        if (key == ' ' || is_digit(key)) {
            ime.candidate_selection_flag = false;
            cand_select(ctx, key);
            return 0;
        }
        if (key == '/') {
            imode_cancel_entry(ctx);
            return 0;
        }
        imode_cancel_entry(ctx);
    } else if (ime.entry_state == EntryState::delivered) {
        imode_cancel_entry(ctx);
    } else {
        imode_clear_columns(ctx, 12, w - 22);
    }

    // A GB2312 code's bytes are A1h-FEh, so its first and third keys are
    // letters; a GBK trail byte may begin with a digit from 4 on.
    const int position = ime.key_count + 1;
    const bool trail_digit = position == 3 && any_gbk(ctx) && key >= '4' && key <= '9';
    const bool code_key =
        is_hex_letter(key) || (is_digit(key) && (position == 2 || position == 4 || trail_digit));
    if (code_key && ime.key_count < code_keys) {
        ime.append_key(static_cast<uint8_t>(key));
    } else if (key == key::backspace && ime.key_count > 0) {
        ime.remove_last_key();
    } else {
        return key;
    }
    if (ime.key_count < code_keys) {
        imode_draw_keys(ctx);
        return 0;
    }
    const auto first = static_cast<uint8_t>(code_byte(ime, 0));
    const auto second = static_cast<uint8_t>(code_byte(ime, 2));
    const gbk::Repertoire repertoire = ctx.io.pc.config().text;
    if (gbk::storable(repertoire, first, second)) deliver(ctx, first, second);
    else fail(ctx);
    return 0;
}

KeyResult GuobiaoHandler::key(ImeContext& ctx, uint16_t key) {
    return KeyResult::used_or_field(guobiao_key(ctx, code, key));
}

KeyResult QuweiHandler::key(ImeContext& ctx, uint16_t key) {
    return KeyResult::used_or_field(quwei_key(ctx, code, key));
}

int QuweiHandler::reading(uint8_t first, uint8_t second, char* out, int size) const {
    if (!gbk::is_gb2312(first, second))
        return gbk != nullptr ? gbk_reading(*gbk, first, second, false, out, size) : 0;
    if (!pinyin || !out || size < 1 || pinyin->pinyin_unavailable || pinyin->active_table) return 0;
    return static_cast<int>(dict::list_readings(*pinyin, static_cast<uint8_t>(first & 0x7F),
                                                static_cast<uint8_t>(second & 0x7F), false,
                                                std::span<char>(out, static_cast<size_t>(size))));
}

void code_methods_install(ImeContext& ctx, CodeMethod& code, const dict::PinyinDictionary* pinyin,
                          const dict::GbkPinyin* gbk) {
    code.quwei.pinyin = pinyin;
    code.quwei.gbk = gbk;
    ctx.methods[static_cast<size_t>(InputMethod::guobiao)] = &code.guobiao;
    ctx.methods[static_cast<size_t>(InputMethod::quwei)] = &code.quwei;
}

}  // namespace hx
