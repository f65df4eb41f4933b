#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace pc::sdl {
namespace {

// The shared object of SDL 2 as Debian's libsdl2-2.0-0 installs it.
constexpr const char* library_name = "libSDL2-2.0.so.0";

struct Loaded {
    bool ok = false;
    std::string error;
};

Loaded load_once() {
    Loaded result;
    void* library = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        result.error = std::string("the window needs SDL 2 (") + library_name +
                       "): " + (why != nullptr ? why : "");
        return result;
    }
    // Kept loaded for the rest of the process: SDL keeps threads and handlers of its own.
#define HX_SDL_FIND(name)                                             \
    name = reinterpret_cast<decltype(name)>(::dlsym(library, #name)); \
    if (name == nullptr) {                                            \
        result.error = std::string(library_name) + " lacks " #name;   \
        return result;                                                \
    }
    HX_SDL_FUNCTIONS(HX_SDL_FIND)
#undef HX_SDL_FIND
    result.ok = true;
    return result;
}

}  // namespace

bool load(std::string& error) {
    static const Loaded loaded = load_once();
    if (!loaded.ok) error = loaded.error;
    return loaded.ok;
}

}  // namespace pc::sdl
