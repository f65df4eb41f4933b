// SDL2 as the window front-end uses it, loaded only when the window is wanted
// (dlopen of libSDL2-2.0.so.0): a program run in a terminal or headless never
// loads SDL and the libraries SDL brings with it (X11, Wayland, the sound
// servers), and starts that much sooner. The functions below are pointers of
// the same names, so the front-end calls them as it would call SDL itself; the
// program links no SDL function (a call missed here is a link error).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

// The functions the front-end calls, each once (clang-format would stair the
// list).
// clang-format off
#define HX_SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_FillRect) \
    X(SDL_GetClipboardText) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetModState) \
    X(SDL_GetWindowBordersSize) \
    X(SDL_GetWindowDisplayIndex) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSizeInPixels) \
    X(SDL_GetWindowSurface) \
    X(SDL_GetWindowWMInfo) \
    X(SDL_HasClipboardText) \
    X(SDL_InitSubSystem) \
    X(SDL_LockSurface) \
    X(SDL_MapRGB) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PeepEvents) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_QuitSubSystem) \
    X(SDL_SetClipboardText) \
    X(SDL_SetHint) \
    X(SDL_SetTextInputRect) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_ShowCursor) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_UnlockSurface) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_WaitEventTimeout) \
    X(SDL_free)
// clang-format on

// The library is the process's own, as the dynamic loader's state is: the
// pointers are set once, by the first load, and never change after it.
namespace pc::sdl {

#define HX_SDL_POINTER(name) inline decltype(&::name) name = nullptr;
HX_SDL_FUNCTIONS(HX_SDL_POINTER)
#undef HX_SDL_POINTER

// Loads SDL2 and finds every function above (once; later calls give the
// first one's answer). False, with the reason in `error`, when it cannot.
bool load(std::string& error);

}  // namespace pc::sdl
