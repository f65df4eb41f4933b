/*
 * Plugs the methods and word maintenance into the context, then makes the method stored in the
 * settings usable, because this start does not pass through imode_switch.
 */
#include "runtime/ime/methods.h"

#include "runtime/ime/word_maintenance.h"

namespace hx {

void install_input_methods(ImeContext& ctx, InputMethods& m) {
    code_methods_install(ctx, m.code, &m.dicts.pinyin, &m.dicts.gbk);
    table_method_install(ctx, m.table);
    zhuyin_install(ctx, m.zhuyin);
    word_maintenance_install(ctx, m.dicts);

    SettingsRecord& s = ctx.io.settings;
    ImeState& ime = ctx.io.ime;
    switch (static_cast<InputMethod>(s.input_method)) {
    case InputMethod::table: {
        const uint8_t letter = s.input_method_letter;
        // The load comes last, so it runs only with a valid letter; a nonzero result falls back to
        // ASCII.
        if (letter < 'A' || letter > 'Z' || ime.pinyin_unavailable ||
            load_table_method(ctx, m.table, letter) != 0) {
            s.input_method = static_cast<uint8_t>(InputMethod::ascii);
        } else {
            ime.table_letter = letter;
        }
        break;
    }
    case InputMethod::zhuyin:
        ime.zhuyin_layout = s.input_method_letter == 'K' ? 1 : s.input_method_letter == 'N' ? 2 : 0;
        // Letters other than K and N become E, matching layout 0.
        if (s.input_method_letter != 'K' && s.input_method_letter != 'N')
            s.input_method_letter = 'E';
        break;
    default: break;
    }
}

}  // namespace hx
