// PNG files of the picture (8-bit RGB) and of pictures with a transparent
// ground (8-bit RGBA), through libpng.
#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/snapshot.h"

namespace pc {

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Frees the libpng structures on every return from write_png_file, including the one taken after a
// longjmp. info may still be null if its creation failed, and is then not passed on.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool write_png_file(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                    int height, bool alpha) {
    // The product is formed in size_t because 65536 x 65536 would overflow an int. A larger buffer
    // than needed is accepted and its tail ignored.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // Declared after the file, so it is destroyed first, while the stream libpng writes to is
    // still open.
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer.png) return false;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info) return false;

    const size_t channels = alpha ? 4 : 3;
    std::vector<png_byte> row(static_cast<size_t>(width) * channels);
    // libpng reports errors by longjmp; nothing with a destructor is created
    // between here and the end of the writing.
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_init_io(writer.png, file.get());
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < height; ++y) {
        // Rows are packed without padding, top row first.
        const uint32_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            png_byte* out = row.data() + x * channels;
            // Pixels are 0xAARRGGBB: 0x80FF4020 gives the bytes FF 40 20, then 80 when alpha is
            // kept.
            out[0] = static_cast<png_byte>(src[x] >> 16);
            out[1] = static_cast<png_byte>(src[x] >> 8);
            out[2] = static_cast<png_byte>(src[x]);
            if (alpha) out[3] = static_cast<png_byte>(src[x] >> 24);
        }
        png_write_row(writer.png, row.data());
    }
    png_write_end(writer.png, writer.info);
    // Buffered data may fail to reach the disk only now, so both results count. release() gives up
    // ownership so that the stream is not closed twice.
    if (std::fflush(file.get()) != 0) return false;
    return std::fclose(file.release()) == 0;
}

}  // namespace

// The top byte of each pixel is ignored here, so it may hold anything.
bool write_png(const std::string& path, const std::vector<uint32_t>& pixels, int width,
               int height) {
    return write_png_file(path, pixels, width, height, false);
}

bool write_png_rgba(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                    int height) {
    return write_png_file(path, pixels, width, height, true);
}

}  // namespace pc
