#include "runtime/core/font.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/video_bios.h"
#include "runtime/core/dict_file.h"
#include "runtime/core/font_layout.h"
#include "runtime/core/memory_blocks.h"

namespace hx {

namespace {

// One stretch of the font file kept in the cache.
struct CacheStretch {
    int32_t first_index;
    int32_t last_index;
    uint32_t cache_offset;  // across both blocks: block = offset / 64K
};

// Zone A1h (punctuation), zone A3h (full-width ASCII), A8C5h-A9FEh (ZhuYin and
// box characters) and the first-level characters B0A1h-D7FAh: 131072 bytes,
// exactly the two blocks.
constexpr CacheStretch cache_stretches[] = {
    {0, 93, 0},
    {188, 281, 3008},
    {694, 845, 6016},
    {940, 4695, 10880},
};

// The last stretch is read in pieces that never cross a block boundary or go
// beyond one 32 KB read.
struct CacheRead {
    uint32_t file_offset;
    uint32_t bytes;
    uint32_t cache_offset;
};
constexpr CacheRead cache_reads[] = {
    {0, 3008, 0},          {6016, 3008, 3008},    {22208, 4864, 6016},    {30080, 21888, 10880},
    {51968, 32768, 32768}, {84736, 32768, 65536}, {117504, 32768, 98304},
};

// Reads up to `count` bytes at `offset`; what the file does not hold stays zero.
// Returns the bytes read.
uint32_t read_at(pc::Dos& dos, int handle, uint32_t offset, uint8_t* out, uint32_t count) {
    std::memset(out, 0, count);
    if (dos.seek(handle, offset, pc::SeekFrom::start) != static_cast<int64_t>(offset)) return 0;
    uint32_t done = 0;
    while (done < count) {
        int32_t got = dos.read(handle, out + done, count - done);
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

void fill_cache(FontState& font, pc::Dos& dos, int handle) {
    for (const CacheRead& r : cache_reads) {
        uint8_t* block = font.cache[r.cache_offset / cache_block_bytes];
        read_at(dos, handle, r.file_offset, block + r.cache_offset % cache_block_bytes, r.bytes);
    }
}

std::string font_file_name(const SettingsRecord& settings) {
    return std::string(font_base_names[settings.fanti ? 1 : 0]) + ".16";
}

void close_extension(FontState& font) {
    if (font.ext_handle >= 0 && font.dos) font.dos->close(font.ext_handle);
    font.ext_handle = -1;
}

// Opens the GBK extension of the current face in place of the one open; when
// that face has none, the other face's (its glyphs are better than none, as
// the print engine does with its fonts).
void open_extension(FontState& font, const SettingsRecord& settings, const FontSources& sources) {
    close_extension(font);
    if (!sources.open_file) return;
    const int face = settings.fanti ? 1 : 0;
    for (int f : {face, 1 - face}) {
        std::string tried;
        const int handle = sources.open_file(std::string(gbk_ext_base_names[f]) + ".16", tried);
        if (handle >= 0) {
            font.ext_handle = handle;
            return;
        }
    }
}

// The glyph of an index of CCLIB.16 / CCLIBF.16: the cache, or a read into the
// glyph buffer; blank when the file does not hold it in full.
const uint8_t* gb2312_glyph(FontState& font, int32_t index) {
    if (index < 0) return font.blank_glyph.data();
    if (font.cache_on) {
        GlyphPlace place = cache_place(index);
        if (place.block >= 0) return font.cache[static_cast<size_t>(place.block)] + place.offset;
    }
    if (font.handle < 0 || !font.dos) return font.blank_glyph.data();
    // A glyph the file does not hold in full is drawn blank rather than with
    // whatever an earlier fetch left in the buffer.
    uint32_t got = read_at(*font.dos, font.handle, static_cast<uint32_t>(index) * glyph_bytes,
                           font.glyph_buffer.data(), glyph_bytes);
    if (got < glyph_bytes) return font.blank_glyph.data();
    return font.glyph_buffer.data();
}

int open_font(FontState& font, pc::Dos& dos, SettingsRecord& settings, const FontSources& sources,
              bool first_time) {
    std::string tried;
    int handle = sources.open_file ? sources.open_file(font_file_name(settings), tried) : -1;
    if (handle < 0) return -1;
    font.dos = &dos;
    if (settings.font_memory != 0) {
        if (first_time) {
            uint8_t* b0 = sources.take_block ? sources.take_block(cache_block_paragraphs) : nullptr;
            uint8_t* b1 = b0 ? sources.take_block(cache_block_paragraphs) : nullptr;
            if (b0 && b1) {
                font.cache = {b0, b1};
                font.cache_on = true;
            } else {
                // No room for the cache: it stays off for good, and the cleared
                // setting is saved at the end of the run.
                settings.font_memory = 0;
                if (sources.release_all_blocks) sources.release_all_blocks();
                font.cache = {};
                font.cache_on = false;
            }
        }
        if (font.cache_on) fill_cache(font, dos, handle);
    }
    if (first_time) {
        font.handle = handle;
        open_extension(font, settings, sources);
    }
    return handle;
}

}  // namespace

int32_t glyph_index(uint8_t first, uint8_t second) {
    // A second byte 80h-A0h names no glyph either (it would land in the zone
    // before); the file's own rules do the rest.
    if ((second | 0x80) < 0xA1) return -1;
    int32_t index = font::glyph16_index(first, second);
    return index < 0 ? -1 : index;
}

GlyphPlace cache_place(int32_t index) {
    GlyphPlace place;
    place.index = index;
    place.offset = index >= 0 ? static_cast<uint32_t>(index) * glyph_bytes : 0;
    for (const CacheStretch& s : cache_stretches) {
        if (index >= s.first_index && index <= s.last_index) {
            uint32_t at =
                s.cache_offset + static_cast<uint32_t>(index - s.first_index) * glyph_bytes;
            place.block = static_cast<int>(at / cache_block_bytes);
            place.offset = at % cache_block_bytes;
            break;
        }
    }
    return place;
}

int font_open(FontState& font, pc::Dos& dos, SettingsRecord& settings, const FontSources& sources) {
    return open_font(font, dos, settings, sources, font.handle < 0);
}

int font_reopen(FontState& font, pc::Dos& dos, SettingsRecord& settings,
                const FontSources& sources) {
    return open_font(font, dos, settings, sources, false);
}

void font_close(FontState& font) {
    if (font.handle >= 0 && font.dos) font.dos->close(font.handle);
    font.handle = -1;
    close_extension(font);
}

int font_switch(FontState& font, pc::Dos& dos, SettingsRecord& settings, const FontSources& sources,
                const std::function<void(const char* message)>& show_short_message,
                const std::function<void()>& redraw_bar) {
    settings.fanti = settings.fanti ? 0 : 1;
    int handle = font_reopen(font, dos, settings, sources);
    if (handle < 0) {
        char message[64];
        std::snprintf(message, sizeof message, "字库 %s 不存在",
                      font_base_names[settings.fanti ? 1 : 0]);
        settings.fanti = settings.fanti ? 0 : 1;
        if (show_short_message) show_short_message(message);
        return -1;
    }
    if (font.handle >= 0) dos.close(font.handle);
    font.handle = handle;
    open_extension(font, settings, sources);
    if (redraw_bar) redraw_bar();
    return handle;
}

const uint8_t* fetch_chinese_glyph(FontState& font, uint8_t first, uint8_t second) {
    const int32_t ext = font::gbk_ext_number(first, second);
    if (ext < 0) return gb2312_glyph(font, glyph_index(first, second));
    if (font.ext_handle >= 0 && font.dos &&
        read_at(*font.dos, font.ext_handle, static_cast<uint32_t>(ext) * glyph_bytes,
                font.glyph_buffer.data(), glyph_bytes) == glyph_bytes)
        return font.glyph_buffer.data();
    // No extension, or one that ends early: the hollow square of the font.
    return gb2312_glyph(font, glyph_index(font::hollow_square >> 8, font::hollow_square & 0xFF));
}

const uint8_t* fetch_ascii_glyph(FontState& font, uint8_t code) {
    // Three codes whose ROM shapes are unsuitable take the shapes of others.
    if (code == 0x9E) code = 0xE1;
    else if (code == 0x16) code = 0xF8;
    else if (code == 0x7F) code = 0x20;
    if (!font.ascii_table) {
        font.ascii_cell.fill(0);
        return font.ascii_cell.data();
    }
    const uint8_t* glyph = font.ascii_table + code * font.ascii_height;
    if (font.ascii_height == 14) {
        // The 14-row glyphs sit at the bottom of a 16-row cell.
        font.ascii_cell[0] = 0;
        font.ascii_cell[1] = 0;
        std::memcpy(font.ascii_cell.data() + 2, glyph, 14);
        return font.ascii_cell.data();
    }
    return glyph;
}

void font_use_bios_ascii(FontState& font, const pc::VideoBios& video) {
    font.ascii_table = video.graphics_char_table();
    font.ascii_height = video.char_height() == 14 ? 14 : 16;
}

bool font_load_ascii16(FontState& font, pc::Dos& dos, const FontSources& sources,
                       std::string& tried) {
    int handle = sources.open_file ? sources.open_file("ascii.16", tried) : -1;
    if (handle < 0) return false;
    read_at(dos, handle, 64, font.ascii16.data(), static_cast<uint32_t>(font.ascii16.size()));
    dos.close(handle);
    font.ascii_table = font.ascii16.data();
    font.ascii_height = 16;
    return true;
}

FontSources runtime_font_sources(pc::Dos& dos, const Directories& dirs, PathBuffer& paths,
                                 MemoryBlocks& blocks) {
    FontSources s;
    s.open_file = [&dos, &dirs, &paths](const std::string& name, std::string& tried) {
        int handle = open_dict_file(dos, dirs, paths, name, dirs.font);
        tried = paths.path;
        return handle;
    };
    s.take_block = [&dos, &blocks](uint16_t paragraphs) {
        return allocate_block(dos, blocks, paragraphs);
    };
    s.release_all_blocks = [&dos, &blocks] { release_blocks(dos, blocks); };
    return s;
}

FontSources directory_font_sources(pc::Dos& dos, std::string directory, MemoryBlocks& blocks) {
    FontSources s;
    s.open_file = [&dos, directory = std::move(directory)](const std::string& name,
                                                           std::string& tried) {
        tried = directory + "/" + name;
        return dos.open(tried, pc::OpenMode::read);
    };
    s.take_block = [&dos, &blocks](uint16_t paragraphs) {
        return allocate_block(dos, blocks, paragraphs);
    };
    s.release_all_blocks = [&dos, &blocks] { release_blocks(dos, blocks); };
    return s;
}

}  // namespace hx
