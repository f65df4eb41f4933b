// Compares a window's pixels, as xwd dumps them, with a picture the headless
// front-end wrote, enlarged by the whole factor that makes it the window's size.
// Prints "scale S: D of N pixels differ" and exits 0; exits 2 when a file
// cannot be read or the sizes do not fit together.
// Usage: window_picture_diff WINDOW.xwd PICTURE.png
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Both readers write here only after all their checks have passed, so a false return leaves the
// picture at 0 by 0. On success rgb holds exactly width * height entries, with pixel (x, y) at y *
// width + x.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
};

// A big-endian 32-bit field of the XWD header, bounds-checked.
bool be32(const std::vector<uint8_t>& b, size_t at, uint32_t& out) {
    if (at + 4 > b.size()) return false;
    out = static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
          static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
    return true;
}

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16, 0xFF gives 0. The test
// for zero keeps an empty mask from looping forever.
int shift_of(uint32_t mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// ZPixmap dumps of 24-bit true colour at 32 bits a pixel, as Xvfb gives them.
bool read_xwd(const std::string& path, Picture& out) {
    // A file that cannot be opened yields no bytes, so the first be32 call below rejects it.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    uint32_t f[25];
    for (size_t i = 0; i < 25; ++i)
        if (!be32(b, i * 4, f[i])) return false;
    const uint32_t header = f[0], format = f[2], width = f[4], height = f[5], order = f[7],
                   bpp = f[11], line = f[12], red = f[14], green = f[15], blue = f[16],
                   colours = f[19];
    // The width limit is tested before width * 4 is computed, so that product cannot overflow. A
    // line that passes is at least 4 bytes, which makes it a valid divisor below.
    if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        line < width * 4 || red == 0 || green == 0 || blue == 0)
        return false;
    // The colour map, 12 bytes an entry, lies between header and pixels: a header of 107 bytes and
    // 256 colours put the first pixel at 107 + 3072 = 3179.
    const size_t data = static_cast<size_t>(header) + static_cast<size_t>(colours) * 12;
    // The first test keeps the subtraction from wrapping. Dividing by line, instead of multiplying
    // it by height, avoids an overflow, and height full lines must be present.
    if (data > b.size() || (b.size() - data) / line < height) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are line bytes apart, which may be more than width * 4 when they are padded.
            const size_t p = data + static_cast<size_t>(y) * line + x * 4;
            // Order 0 means least significant byte first: bytes 33 22 11 00 become 0x00112233.
            const uint32_t v = order == 0 ? static_cast<uint32_t>(b[p]) | b[p + 1] << 8 |
                                                static_cast<uint32_t>(b[p + 2]) << 16 |
                                                static_cast<uint32_t>(b[p + 3]) << 24
                                          : static_cast<uint32_t>(b[p]) << 24 |
                                                static_cast<uint32_t>(b[p + 1]) << 16 |
                                                static_cast<uint32_t>(b[p + 2]) << 8 | b[p + 3];
            // The dump's own masks decide where each colour sits, so the result is 0xRRGGBB
            // whatever their order.
            const uint32_t r = (v & red) >> shift_of(red), g = (v & green) >> shift_of(green),
                           bl = (v & blue) >> shift_of(blue);
            out.rgb[static_cast<size_t>(y) * width + x] =
                (r & 0xFF) << 16 | (g & 0xFF) << 8 | (bl & 0xFF);
        }
    }
    return true;
}

bool read_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    // Set after the header is read, because that call fills in the file's own format; this asks
    // libpng to convert to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        // Leaving between the begin and finish calls must release what libpng holds; the finish
        // call releases it itself, even on failure.
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so pixel i starts at byte i * 3.
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = static_cast<uint32_t>(bytes[i * 3]) << 16 |
                     static_cast<uint32_t>(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_picture_diff WINDOW.xwd PICTURE.png\n");
        return 2;
    }
    Picture window, picture;
    if (!read_xwd(argv[1], window)) {
        std::fprintf(stderr, "%s: not a 32-bit ZPixmap xwd dump\n", argv[1]);
        return 2;
    }
    if (!read_png(argv[2], picture)) {
        std::fprintf(stderr, "%s: not a PNG picture\n", argv[2]);
        return 2;
    }
    // read_png refuses a zero width, so this cannot divide by zero. The division rounds down,
    // hence the multiplication back: 1281 over 640 gives 2, but 640 * 2 is 1280 and the pair is
    // refused.
    const int scale = window.width / picture.width;
    if (scale < 1 || window.width != picture.width * scale ||
        window.height != picture.height * scale) {
        std::fprintf(stderr, "the window (%dx%d) is not the picture (%dx%d) at a whole scale\n",
                     window.width, window.height, picture.width, picture.height);
        return 2;
    }
    long differ = 0;
    // Each picture pixel is compared with a scale by scale block of the window: at scale 2,
    // columns 4 and 5 both read picture column 2, and one wrong picture pixel can count four
    // times.
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            if (window.rgb[static_cast<size_t>(y) * static_cast<size_t>(window.width) +
                           static_cast<size_t>(x)] !=
                picture.rgb[static_cast<size_t>(y / scale) * static_cast<size_t>(picture.width) +
                            static_cast<size_t>(x / scale)])
                ++differ;
    std::printf("scale %d: %ld of %ld pixels differ\n", scale, differ,
                static_cast<long>(window.width) * window.height);
    return 0;
}
