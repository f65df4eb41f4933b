// The SDL window's picture: the VGA picture with the mouse pointer and the
// text cursor drawn over it, scaled into the window's own pixels row by row
// as they change; the window's place and size; screenshots.
#include "platform/sdl_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/snapshot.h"
#include "platform/video_bios.h"

namespace pc::sdl_window {

namespace {

// The mouse driver's arrow: '#' its outline (black), '.' its inside (white).
constexpr std::array<const char*, 16> pointer_shape{
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ", "#....#      ",
    "#.....#     ", "#......#    ", "#.......#   ", "#........#  ", "#.....##### ", "#..#..#     ",
    "#.# #..#    ", "##  #..#    ", "     #..#   ", "     ####   ",
};

// Follows a 4-bit colour through the palette register to its DAC entry and packs the result as
// 0x00RRGGBB, the layout of the pixels in frame_. DAC levels have 6 bits, so they are stretched to
// 8: 63 becomes 255, and 42 becomes 42 * 255 / 63 = 170.
uint32_t rgb_of(const Vga& vga, uint8_t index) {
    const auto c = vga.dac(vga.palette_register(index & 15));
    auto c8 = [](uint8_t v) { return static_cast<uint32_t>((v & 0x3F) * 255 / 63); };
    return c8(c[0]) << 16 | c8(c[1]) << 8 | c8(c[2]);
}

}  // namespace

// Works out view_, the place of the picture in the window's drawable pixels, after moving and
// sizing the window itself if asked. Before the first picture there is no size to work from, so
// nothing happens. In full screen the window is left alone and just view_ is made again.
void SdlFrontend::fit_window(bool resize_window) {
    if (pic_w_ <= 0 || pic_h_ <= 0) return;
    const ViewSize shape = display_shape(pic_w_, pic_h_);
    if (resize_window && !fullscreen_) {
        // The desktop less its panels (the usable area) and the window's own
        // decorations must hold the window; then it is centred there.
        ViewRect usable = fallback_desktop;
        SDL_Rect bounds{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        // If SDL cannot tell the display or its bounds, or the bounds are empty, the fallback
        // desktop set above stays in use.
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0 && bounds.w > 0 &&
            bounds.h > 0) {
            usable = {bounds.x, bounds.y, bounds.w, bounds.h};
        }
        placed_with_ = window_borders();
        placed_ = true;
        const WindowPlacement place = place_window(shape, scale_setting_, usable, placed_with_);
        SDL_SetWindowSize(window_, place.inside.width, place.inside.height);
        SDL_SetWindowPosition(window_, place.inside.x, place.inside.y);
    }
    // Measured after the resize, and in drawable pixels, which can differ from window points;
    // mouse_to and place_ime convert between the two through view_.
    int dw = 0, dh = 0;
    output_size(dw, dh);
    view_ = place_picture(pic_w_, pic_h_, {dw, dh});
    whole_window_ = true;
}

FrameBorders SdlFrontend::window_borders() const {
    FrameBorders b;
    // On failure the fallback is returned in place of b, so values SDL may have written there are
    // not used.
    if (SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        return fallback_borders;
    }
    return b;
}

// Decides whether a new frame is due, brings picture_ up to date and has draw_frame show it.
// Changes are found by comparing the VGA generation and two keys, for pointer and cursor, with
// those of the last frame. `force` skips the frame interval, but not the test that something
// changed.
void SdlFrontend::refresh(Machine& machine, bool force) {
    const Vga& vga = machine.vga;
    const Mouse& mouse = machine.mouse;
    const bool text = is_text_mode(vga.mode());
    // The driver draws its pointer in every mode but 800x600.
    const bool pointer = mouse.pointer_visible() && vga.mode() != VideoMode::svga800x600;
    // One number that changes with what the pointer looks like: x above bit 12, y below it, so
    // (100, 50) gives 100 * 4096 + 50 = 409650. Text modes mix in the masks, since a new mask
    // changes the cell under a pointer that has not moved. -1 stands for no pointer.
    const int pointer_key =
        pointer ? (mouse.x() & 0xFFFF) << 12 ^ (mouse.y() & 0xFFF) ^
                      (text ? mouse.text_screen_mask() ^ mouse.text_cursor_mask() << 7 : 0)
                : -1;
    int cursor_key = -1;
    if (text && vga.cursor_visible()) {
        const auto now = now_us();
        if (now - blink_at_ >= cursor_blink_us) {
            blink_on_ = !blink_on_;
            blink_at_ = now;
        }
        // Row 2, column 5 gives 517 while lit; -3 is the dark half of the blink and -1 a hidden
        // cursor. draw_frame draws the cursor for keys of 0 and above.
        cursor_key = blink_on_ ? vga.cursor_row() * 256 + vga.cursor_col() : -3;
    }
    if (vga.generation() != vga_generation_ || pointer_key != pointer_key_ ||
        cursor_key != cursor_key_) {
        dirty_ = true;
    }
    // Comes before the return for an unchanged picture, so the input method's window is kept in
    // place even when no frame is drawn.
    place_ime(machine);
    if (!dirty_) return;
    const auto now = now_us();
    // dirty_ stays set here, so a change that comes too soon after the last frame is shown by a
    // later call.
    if (!force && now - last_frame_ < frame_interval_us) return;
    last_frame_ = now;
    dirty_ = false;
    // Only the rows the program changed are made again.
    int first = 0, last = -1;
    // take_dirty_rows stands first so that it is called even when picture_ is empty; the full
    // render then replaces the range it gave.
    if (machine.vga.take_dirty_rows(first, last) || picture_.empty()) {
        int w = pic_w_, h = pic_h_;
        if (picture_.empty()) {
            vga.render(picture_, w, h, rom_fonts().font_8x16);
            first = 0;
            last = h - 1;
        } else {
            vga.render_rows(picture_, w, h, rom_fonts().font_8x16, first, last);
        }
        // A mode with another picture size: the old overlay rows mean nothing in the new picture,
        // and fit_window marks the whole window to be painted again.
        if (w != pic_w_ || h != pic_h_) {
            pic_w_ = w;
            pic_h_ = h;
            frame_ = picture_;
            overlay_rows_.clear();
            fit_window(true);
        }
    }
    vga_generation_ = vga.generation();
    pointer_key_ = pointer_key;
    // Must be stored before draw_frame, which reads cursor_key_ to learn whether the cursor is
    // lit.
    cursor_key_ = cursor_key;
    draw_frame(machine, first, last);
    const Keyboard& kb = machine.keyboard;
    latency_.picture_shown(kb.buffer_head() == kb.buffer_tail() && typing_.empty(), now_us());
}

// Keeps picture_ free of overlays: the touched rows are copied from it to frame_, cursor and
// pointer are drawn into frame_, and show_rows scales those rows to the surface. Copying first is
// what wipes the overlays of the previous frame.
void SdlFrontend::draw_frame(Machine& machine, int first_row, int last_row) {
    if (pic_w_ <= 0 || pic_h_ <= 0) return;
    const Vga& vga = machine.vga;
    const Mouse& mouse = machine.mouse;
    const bool text = is_text_mode(vga.mode());
    // Asked for at every frame, because SDL's window surface is no longer valid once the window
    // changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (surface->w != surface_w_ || surface->h != surface_h_) {
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        // The window already has its new size, so view_ alone is made again; passing true would
        // resize the window against the user.
        fit_window(false);
    }
    if (frame_.size() != picture_.size()) whole_window_ = true;

    // The rows to show again: what the program changed, where the pointer and
    // cursor were, and where they are now.
    std::vector<std::array<int, 2>> bands = overlay_rows_;
    // An empty range (first 0, last -1) means that only overlays changed.
    if (first_row <= last_row) bands.push_back({first_row, last_row});
    overlay_rows_.clear();
    const bool pointer = mouse.pointer_visible() && vga.mode() != VideoMode::svga800x600;
    if (text && cursor_key_ >= 0) {
        const int row = vga.cursor_row();
        overlay_rows_.push_back({row * 16 + 13, row * 16 + 14});
    }
    if (pointer && text) {
        // The mouse counts 8 units per text row in y: 20 is row 2, which covers picture rows 32 to
        // 47.
        const int row = mouse.y() / 8;
        overlay_rows_.push_back({row * 16, row * 16 + 15});
    } else if (pointer) {
        overlay_rows_.push_back(
            {mouse.y(), mouse.y() + static_cast<int>(pointer_shape.size()) - 1});
    }
    bands.insert(bands.end(), overlay_rows_.begin(), overlay_rows_.end());
    if (whole_window_) bands = {{0, pic_h_ - 1}};
    for (auto& b : bands) {
        b[0] = std::max(b[0], 0);
        b[1] = std::min(b[1], pic_h_ - 1);
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::array<int, 2>> merged;
    for (const auto& b : bands) {
        if (b[0] > b[1]) continue;
        // Works because the bands are sorted. Touching bands join too: 0-15 and 16-31 become 0-31,
        // so no row is copied or scaled twice.
        if (!merged.empty() && b[0] <= merged.back()[1] + 1) {
            merged.back()[1] = std::max(merged.back()[1], b[1]);
        } else {
            merged.push_back(b);
        }
    }
    if (merged.empty()) return;
    if (frame_.size() != picture_.size()) frame_ = picture_;
    for (const auto& b : merged) {
        const auto from = static_cast<std::ptrdiff_t>(b[0]) * pic_w_;
        const auto to = static_cast<std::ptrdiff_t>(b[1] + 1) * pic_w_;
        std::copy(picture_.begin() + from, picture_.begin() + to, frame_.begin() + from);
    }
    auto put = [&](int x, int y, uint32_t rgb) {
        // Clips the overlays, since the arrow may reach over the right or bottom edge.
        if (x >= 0 && y >= 0 && x < pic_w_ && y < pic_h_)
            frame_[static_cast<size_t>(y * pic_w_ + x)] = rgb;
    };
    const uint8_t* font = rom_fonts().font_8x16;
    if (text && cursor_key_ >= 0) {
        // The hardware cursor: the underline of the cell, in the cell's colour.
        const int row = vga.cursor_row(), col = vga.cursor_col();
        if (row >= 0 && row < 25 && col >= 0 && col < 80) {
            // A cell is two bytes, character then attribute; row 2, column 5 has its attribute at
            // (2 * 80 + 5) * 2 + 1 = 331.
            const uint8_t attr = vga.text_memory()[static_cast<size_t>(row * 80 + col) * 2 + 1];
            const uint32_t fg = rgb_of(vga, attr & 15);
            for (int y = 13; y < 15; ++y)
                for (int x = 0; x < 9; ++x) put(col * 9 + x, row * 16 + y, fg);
        }
    }
    if (pointer && text) {
        // The driver's text pointer: the cell's character and attribute through
        // the screen mask (AND) and the cursor mask (XOR).
        const int col = mouse.x() / 8, row = mouse.y() / 8;
        if (row >= 0 && row < 25 && col >= 0 && col < 80) {
            const uint8_t* cell = vga.text_memory() + static_cast<size_t>(row * 80 + col) * 2;
            const auto word = static_cast<uint16_t>(cell[0] | cell[1] << 8);
            // With masks 0x77FF and 0x7700, a grey "A" on black (0x0741) becomes 0x7041, black on
            // grey.
            const auto shown =
                static_cast<uint16_t>((word & mouse.text_screen_mask()) ^ mouse.text_cursor_mask());
            const auto ch = static_cast<uint8_t>(shown & 0xFF);
            const auto attr = static_cast<uint8_t>(shown >> 8);
            const uint32_t fg = rgb_of(vga, attr & 15);
            // With blinking on, the attribute's top bit means blink and leaves three bits of
            // background: 0xF0 gives colour 7, or 15 with blinking off.
            const uint32_t bg =
                rgb_of(vga, static_cast<uint8_t>(vga.blink() ? attr >> 4 & 7 : attr >> 4));
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = font[ch * 16 + y];
                for (int x = 0; x < 9; ++x) {
                    // Glyphs are 8 pixels wide in cells of 9. The ninth column repeats the eighth
                    // for 0xC0 to 0xDF, so that line-drawing characters join, and is background
                    // for the others.
                    bool on = x < 8 ? (bits & (0x80 >> x)) != 0
                                    : (ch >= 0xC0 && ch <= 0xDF && (bits & 1) != 0);
                    put(col * 9 + x, row * 16 + y, on ? fg : bg);
                }
            }
        }
    } else if (pointer) {
        for (int y = 0; y < static_cast<int>(pointer_shape.size()); ++y) {
            for (int x = 0; pointer_shape[static_cast<size_t>(y)][x] != '\0'; ++x) {
                const char c = pointer_shape[static_cast<size_t>(y)][x];
                if (c == '#') put(mouse.x() + x, mouse.y() + y, 0x000000);
                if (c == '.') put(mouse.x() + x, mouse.y() + y, 0xFFFFFF);
            }
        }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole_window_) {
        // Blackens the margins around the view as well, which the band updates below do not touch.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect shown{};
        show_rows(surface, 0, pic_h_ - 1, shown);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        whole_window_ = false;
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const auto& b : merged) {
        SDL_Rect shown{};
        show_rows(surface, b[0], b[1], shown);
        if (shown.h > 0) rects.push_back(shown);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

// Writes the given frame rows to the surface and returns in `shown` the rectangle it changed, with
// height 0 if there was nothing to write.
void SdlFrontend::show_rows(SDL_Surface* surface, int first_row, int last_row, SDL_Rect& shown) {
    // Nearest-neighbour scaling of frame rows first..last into the view: window
    // row y of the view shows picture row y * pic_h_ / view height.
    const long vw = view_.width, vh = view_.height;
    shown = SDL_Rect{view_.x, view_.y, 0, 0};
    // view_ was measured through output_size, not from this surface, so a view that does not fit
    // is refused before it leads to writes outside the pixels.
    if (vw <= 0 || vh <= 0 || view_.x < 0 || view_.y < 0 || view_.x + vw > surface->w ||
        view_.y + vh > surface->h)
        return;
    // The picture column for each window column is kept between calls and made again when the
    // view's width or the last column's source changes.
    if (column_of_.size() != static_cast<size_t>(vw) || column_of_.empty() ||
        column_of_.back() != static_cast<int>((vw - 1) * pic_w_ / vw)) {
        column_of_.resize(static_cast<size_t>(vw));
        for (long x = 0; x < vw; ++x)
            column_of_[static_cast<size_t>(x)] = static_cast<int>(x * pic_w_ / vw);
    }
    // Both ends round up, to the first window row that shows the given picture row. With 350 rows
    // shown in 480, picture row 10 gives top 14 and bottom 16, so window rows 14 and 15.
    const long top = (first_row * vh + pic_h_ - 1) / pic_h_;
    const long bottom = std::min(vh, ((last_row + 1) * vh + pic_h_ - 1) / pic_h_);
    // A shrunken view can skip a picture row altogether.
    if (top >= bottom) return;
    const SDL_PixelFormat* f = surface->format;
    // True when the surface has the same channel layout as frame_, so pixels can be copied without
    // SDL_MapRGB; the alpha bits, if there are any, are set to opaque.
    const bool direct = f->BytesPerPixel == 4 && f->Rshift == 16 && f->Gshift == 8 &&
                        f->Bshift == 0 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const size_t bpp = f->BytesPerPixel;
    long made_from = -1;  // picture row of the window row above, when scaling repeats it
    for (long y = top; y < bottom; ++y) {
        const long src_row = y * pic_h_ / vh;
        uint8_t* dst = base +
                       static_cast<size_t>(view_.y + y) * static_cast<size_t>(surface->pitch) +
                       static_cast<size_t>(view_.x) * bpp;
        // The row above was written in this same call, as made_from starts at -1, so copying it is
        // enough; at scale 2 every other row is done this way.
        if (src_row == made_from) {
            std::memcpy(dst, dst - surface->pitch, static_cast<size_t>(vw) * bpp);
            continue;
        }
        made_from = src_row;
        const uint32_t* src =
            frame_.data() + static_cast<size_t>(src_row) * static_cast<size_t>(pic_w_);
        if (direct) {
            auto* out = reinterpret_cast<uint32_t*>(dst);  // the surface's own 32-bit pixels
            for (long x = 0; x < vw; ++x)
                out[x] = src[column_of_[static_cast<size_t>(x)]] | f->Amask;
        } else {
            for (long x = 0; x < vw; ++x) {
                const uint32_t rgb = src[column_of_[static_cast<size_t>(x)]];
                const Uint32 v = SDL_MapRGB(f, static_cast<Uint8>(rgb >> 16),
                                            static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
                std::memcpy(dst + static_cast<size_t>(x) * bpp, &v, bpp);  // little-endian host
            }
        }
    }
    shown = SDL_Rect{view_.x, view_.y + static_cast<int>(top), static_cast<int>(vw),
                     static_cast<int>(bottom - top)};
}

// Renders the VGA picture anew at its own size, so the PNG has neither the scaling nor the
// overlays draw_frame puts into frame_. The file goes to the current directory.
void SdlFrontend::screenshot(Machine& machine) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    machine.vga.render(pixels, w, h, rom_fonts().font_8x16);
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string path = std::string("screen-") + stamp + ".png";
    struct stat st {};
    // A second shot within the same second gets "-2" before the extension; the limit on n keeps
    // the search finite.
    for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 1000; ++n) {
        path = std::string("screen-") + stamp + "-" + std::to_string(n) + ".png";
    }
    if (write_png(path, pixels, w, h)) {
        std::fprintf(stderr, "screenshot: %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "screenshot: cannot write %s\n", path.c_str());
    }
}

}  // namespace pc::sdl_window
