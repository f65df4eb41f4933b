/*
 * Splits the setting in one pass, gathering a word until a blank outside quotes ends it, so quoted
 * and bare pieces that touch form one word: my" "ed is a single word.
 */
#include "cli/editor_words.h"

namespace cli {

std::vector<std::string> editor_words(std::string_view setting, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < setting.size(); ++i) {
        const char c = setting[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'' || c == '"') {
            // Set even if nothing stands between the quotes, so '' gives an empty word instead of
            // none.
            in_word = true;
            size_t k = i + 1;
            for (; k < setting.size() && setting[k] != c; ++k) {
                if (c == '"' && setting[k] == '\\' && k + 1 < setting.size() &&
                    (setting[k + 1] == '"' || setting[k + 1] == '\\'))
                    ++k;
                word.push_back(setting[k]);
            }
            if (k >= setting.size()) {
                error = std::string("a ") + c + " without its end";
                return {};
            }
            i = k;
        } else if (c == '\\' && i + 1 < setting.size()) {
            in_word = true;
            word.push_back(setting[++i]);
        } else {
            in_word = true;
            // A backslash that ends the setting has nothing to keep and lands here as itself.
            word.push_back(c);
        }
    }
    if (in_word) words.push_back(word);
    if (words.empty()) error = "it names no program";
    return words;
}

}  // namespace cli
