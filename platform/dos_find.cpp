// DOS directory search (find first, find next): wildcards without case, the
// attributes of what is found.
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/dos_internal.h"

namespace pc {

using dos_internal::host_form;
using dos_internal::lower;

namespace {

// Glob match with DOS wildcards, without case: '*' any run, '?' one character.
bool wildcard_match(const char* pat, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pat == '*') {
            star = pat++;
            resume = name;
        } else if (*pat == '?' || (*pat != '\0' && lower(*pat) == lower(*name))) {
            ++pat;
            ++name;
        } else if (star != nullptr) {
            pat = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

bool dos_pattern_match(const std::string& pattern, const std::string& name) {
    // "*.*" is every name, also those without an extension.
    if (pattern == "*.*") return true;
    // "NAME." asks for names without an extension.
    if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string::npos)
        return wildcard_match(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    return wildcard_match(pattern.c_str(), name.c_str());
}

}  // namespace

// --- directory search -----------------------------------------------------------

bool Dos::find_first(const std::string& pattern, uint8_t attributes, FindData& data) {
    check_break();
    std::string p = host_form(pattern, impl_->drive_c);
    size_t cut = p.find_last_of('/');
    data.dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : resolve(p.substr(0, cut)));
    data.pattern = cut == std::string::npos ? p : p.substr(cut + 1);
    data.search_attributes = attributes;
    data.entries.clear();
    data.next = 0;
    if (DIR* d = ::opendir(data.dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (dos_pattern_match(data.pattern, name)) data.entries.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(data.entries.begin(), data.entries.end());
    return find_next(data);
}

bool Dos::find_next(FindData& data) {
    check_break();
    while (data.next < data.entries.size()) {
        const std::string& name = data.entries[data.next++];
        std::string full = data.dir == "/" ? "/" + name : data.dir + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) continue;
        uint8_t attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= 0x10;
        else if (S_ISREG(st.st_mode)) attr |= 0x20;
        else continue;  // devices, sockets: nothing DOS would list
        if (::access(full.c_str(), W_OK) != 0) attr |= 0x01;
        if (name[0] == '.' && name != "." && name != "..") attr |= 0x02;
        // Normal files always match; directories and hidden files only when asked.
        if ((attr & 0x10) != 0 && (data.search_attributes & 0x10) == 0) continue;
        if ((attr & 0x02) != 0 && (data.search_attributes & 0x02) == 0) continue;
        data.name = name;
        data.attributes = attr;
        data.size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                                : static_cast<uint32_t>(st.st_size);
        return true;
    }
    return false;
}

}  // namespace pc
