/*
 * Converts text with a chosen OpenCC configuration, opening each at most once and keeping its
 * handle, or its failure, until the destructor closes the usable ones.
 */
#include "exchange/simplify.h"

#include <opencc/opencc.h>

namespace exchange {
namespace {

// opencc_open reports failure as -1, not null, and a slot never tried holds null; neither may
// reach opencc_close.
bool valid(void* handle) { return handle != nullptr && handle != reinterpret_cast<void*>(-1); }

}  // namespace

Simplifier::~Simplifier() {
    for (void* handle : handles_)
        if (valid(handle)) opencc_close(static_cast<opencc_t>(handle));
}

bool Simplifier::open(size_t which) {
    if (!tried_[which]) {
        tried_[which] = true;
        handles_[which] = opencc_open(configs[which]);
    }
    return valid(handles_[which]);
}

std::string Simplifier::convert(const std::string& utf8, size_t which) {
    if (which >= configs.size() || !open(which)) return {};
    char* converted =
        opencc_convert_utf8(static_cast<opencc_t>(handles_[which]), utf8.c_str(), utf8.size());
    if (converted == nullptr) return {};
    std::string out(converted);
    opencc_convert_utf8_free(converted);
    return out;
}

}  // namespace exchange
