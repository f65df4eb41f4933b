// "G - General options": the default input method, the yes/no switches, the
// beep frequency and the screen-saver interval.
#include <optional>
#include <string_view>

#include "config/dialogs.h"
#include "config/input_method_line.h"
#include "config/prompts.h"

namespace cfg {
namespace {

// The input-method line is read into a buffer of this size (with its zero).
constexpr size_t input_method_buffer = 80;

// One yes/no question about one field; inverted fields hold 1 for the answer NO.
struct Question {
    // The text must hold one "%s" where the current answer is to appear.
    const char* text;
    uint8_t hx::SettingsRecord::*field;
    bool inverted;
};

// The question with its "%s" filled by the current answer.
void print_question(Terminal& term, const char* text, const char* answer) {
    // Only the first "%s" is a placeholder. The text goes out as plain bytes and is never used as
    // a printf format, so another percent sign in a question would be printed as it stands.
    const std::string_view whole = text;
    const size_t at = whole.find("%s");
    if (at == std::string_view::npos) {
        term.write(whole.data(), whole.size());
        return;
    }
    term.write(whole.data(), at);
    put_text(term, answer);
    term.write(whole.data() + at + 2, whole.size() - at - 2);
}

// Turns the stored byte into a 0 or 1 answer, asks, and turns the answer back. The field is
// rewritten even when Enter keeps the answer: a plain field holding 7 shows YES and becomes 1.
void ask(Terminal& term, hx::SettingsRecord& r, const Question& q) {
    uint8_t& field = r.*(q.field);
    // An inverted field is flipped both ways: pinyin_no_tone = 1 is shown as NO, and the answer Y
    // then stores 1 - 1 = 0.
    const int shown = q.inverted ? (field == 0 ? 1 : 0) : (field != 0 ? 1 : 0);
    print_question(term, q.text, yes_no_text(shown));
    const int answer = yes_no(term, shown);
    field = static_cast<uint8_t>(q.inverted ? 1 - answer : answer);
}

// Two questions share one field: 2 means all fonts in XMS, 1 some fonts in RAM, 0 neither. A yes
// to the first settles it and skips the second.
void ask_font_memory(Terminal& term, hx::SettingsRecord& r) {
    print(term, "Do you want to load all font into XMS(extended memory)[%s]? ",
          yes_no_text(r.font_memory == 2));
    if (yes_no(term, r.font_memory == 2) == 1) {
        r.font_memory = 2;
        return;
    }
    // The field still holds its old value here. If it was 2 and the first answer was N, this
    // question offers YES, and Enter turns the 2 into 1.
    print(term, "Do you want to load some font into RAM (128K required)[%s]? ",
          yes_no_text(r.font_memory != 0));
    r.font_memory = static_cast<uint8_t>(yes_no(term, r.font_memory != 0));
}

}  // namespace

// Each answer goes into the session's record as soon as it is given; the disk is not touched until
// the menu's S.
int general_options_dialog(Session& session) {
    Terminal& term = session.term;
    hx::SettingsRecord& r = session.state.record;
    using R = hx::SettingsRecord;

    put_text(term, "\n\n");
    put_text(term, "HXSDK supports following Chinese input methods:\n");
    put_text(term, "      0.  Ascii      4[A-Z] OtherInput  \n");
    put_text(term, "      1.  PinYin     5N. VELDOR ZhuYin  \n");
    put_text(term, "      2.  GuoBiao    5E. Eten ZhuYin    \n");
    put_text(term, "      3.  QuWeiMa    5K. KuoChiao ZhuYin\n");
    // Methods below 4 are shown without a letter. From 4 on the letter follows the digit, as in
    // [5N].
    if (r.input_method < 4) {
        print(term,
              "Enter Default Input Method .............................[%d]: ", r.input_method);
    } else {
        print(term,
              "Enter Default Input Method ............................[%d%c]: ", r.input_method,
              r.input_method_letter);
    }
    char line[input_method_buffer] = {};
    term.read_line(line, sizeof line);
    // Method and letter are replaced together or not at all, so a rejected line cannot leave a
    // digit paired with the wrong letter.
    if (const std::optional<InputMethodChoice> choice = parse_input_method_line(line)) {
        r.input_method = choice->method;
        r.input_method_letter = choice->letter;
    }

    // The switches are split into two tables because the font question comes between them and does
    // not fit a Question: its field has three values.
    const Question before_fonts[] = {
        {"Do you want to start with FanTi Chinese.............. [%s]? ", &R::fanti, false},
        {"Do you want to enter tone in PinYin input mode....... [%s]? ", &R::pinyin_no_tone, true},
        {"Do you want to use PinYin tolerance in 'TOLERATE.DIC' [%s]? ", &R::pinyin_tolerance,
         false},
    };
    const Question after_fonts[] = {
        {"Do you want to order PinYin table dynamically........ [%s]? ", &R::dynamic_order, false},
        {"Do you want to save dictionaries automatically....... [%s]? ", &R::auto_save_dictionaries,
         false},
        {"Do you want LianXiang automatically by default....... [%s]? ", &R::no_auto_lianxiang,
         true},
        {"Do you want to start with pure Chinese mode.......... [%s]? ", &R::pure_chinese, false},
        {"Do you want to use extended Ascii as Pinyin Symbols...[%s]? ",
         &R::pinyin_symbols_ext_ascii, false},
        {"Do you want to have a blinking cursor................ [%s]? ", &R::blinking_cursor,
         false},
        {"Do you want to hide mouse cursor while using keyboard.[%s]? ", &R::hide_mouse_typing,
         false},
        {"Do you want to have sound beep when error occurred... [%s]? ", &R::beep_on_error, false},
    };
    for (const Question& q : before_fonts) ask(term, r, q);
    ask_font_memory(term, r);
    for (const Question& q : after_fonts) ask(term, r, q);

    // This tests the answer just given. With the beep off the question is skipped and the stored
    // frequency stays for a later visit.
    if (r.beep_on_error != 0) {
        r.beep_frequency.set(static_cast<uint16_t>(
            numeric_prompt(term, "Enter sound frequency (Hz)..................", 1, 5000,
                           static_cast<int16_t>(r.beep_frequency.get()))));
    }
    // The upper limit of 30 keeps a typed number well inside the byte it is stored in.
    r.screen_saver_minutes = static_cast<uint8_t>(numeric_prompt(
        term, "Enter ScreenSaver interval in min.(0=no save)", 0, 30, r.screen_saver_minutes));
    return 0;
}

}  // namespace cfg
