// The 16-dot Chinese font (CCLIB.16 or CCLIBF.16, with the GBK extension
// GBKEXT.16 or GBKEXTF.16 beside it) and the ASCII font: opening, the glyph
// cache in two 64 KB blocks, the glyph fetch and the switch between the
// simplified and the traditional font.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings_record.h"

namespace pc {
class Dos;
class VideoBios;
}  // namespace pc

namespace hx {

inline constexpr uint32_t glyph_bytes = 32;
inline constexpr uint32_t cache_block_bytes = 65536;
inline constexpr uint16_t cache_block_paragraphs = 4096;

// Base names of the 16-dot fonts, indexed by the settings field fanti.
inline constexpr const char* font_base_names[2] = {"CCLIB", "CCLIBF"};
// Base names of the GBK extensions of the 16-dot fonts ("%s.16"), the same way:
// the glyphs of the GBK characters beyond GB2312, read from the file glyph by
// glyph (no cache), so that they take no memory.
inline constexpr const char* gbk_ext_base_names[2] = {"GBKEXT", "GBKEXTF"};

// Where the font comes from and where its cache memory comes from. The runtime
// binds these to the data-file search (font directory first) and to the
// memory-block table; tests bind them to a directory and an arena of their own.
struct FontSources {
    // Opens a data file by name for reading; a DOS handle or -1. `tried` receives
    // the last path tried (for the message when nothing opens).
    std::function<int(const std::string& name, std::string& tried)> open_file;
    // A block of paragraphs from the block table, or null.
    std::function<uint8_t*(uint16_t paragraphs)> take_block;
    // Gives every block of the table back to DOS and empties the table.
    std::function<void()> release_all_blocks;
};

struct Directories;
struct PathBuffer;
struct MemoryBlocks;
// The runtime's sources: the data-file search preferring the font directory,
// and the memory-block table over DOS.
FontSources runtime_font_sources(pc::Dos& dos, const Directories& dirs, PathBuffer& paths,
                                 MemoryBlocks& blocks);
// Sources for tools and tests: the font files of one directory, and the
// memory-block table over DOS.
FontSources directory_font_sources(pc::Dos& dos, std::string directory, MemoryBlocks& blocks);

// Where a glyph of the 16-dot font lives.
struct GlyphPlace {
    int32_t index = -1;   // glyph index in the file; -1 for codes without a glyph
    int block = -1;       // cache block 0 or 1, or -1 when read from the file
    uint32_t offset = 0;  // offset in the block, or in the file when block is -1
};

// Glyph index of a GB code (the top bits are set first; zones AAh-AEh stand in
// as A1F5h; from zone AFh on, five zones lower). -1 for first bytes 80h-A0h.
int32_t glyph_index(uint8_t first, uint8_t second);
// The cache place of a glyph index when it lies in a cached stretch: block and
// offset; block -1 when the index is not cached.
GlyphPlace cache_place(int32_t index);

struct FontState {
    int handle = -1;                  // the open 16-dot font file
    int ext_handle = -1;              // its GBK extension, or -1 when missing
    std::array<uint8_t*, 2> cache{};  // the two 64 KB cache blocks, or null
    bool cache_on = false;
    std::array<uint8_t, glyph_bytes> glyph_buffer{};  // glyphs read from the file
    std::array<uint8_t, glyph_bytes> blank_glyph{};   // for codes without a glyph

    // ASCII font: the BIOS table (14 or 16 rows) or the ascii.16 buffer.
    const uint8_t* ascii_table = nullptr;
    int ascii_height = 16;
    std::array<uint8_t, 4096> ascii16{};   // type 7: ascii.16 from byte 64 on
    std::array<uint8_t, 16> ascii_cell{};  // a 14-row glyph moved into 16 rows

    pc::Dos* dos = nullptr;  // set by the first open
};

// Opens "%s.16" for the current fanti selection. The first open takes the two
// cache blocks when font_memory is set (on failure font_memory is cleared in the
// record, the block table is emptied and the font runs without a cache); every
// open with the cache on refills it from the new file. The first open keeps the
// handle as the font file, and opens the GBK extension of the same face beside
// it (the other face's when it has none; ext_handle stays -1 when neither
// opens). Returns the handle, or -1 when nothing opens (the previous font stays
// in use).
int font_open(FontState& font, pc::Dos& dos, SettingsRecord& settings, const FontSources& sources);
// The same for a later reopen (no new blocks are taken).
int font_reopen(FontState& font, pc::Dos& dos, SettingsRecord& settings,
                const FontSources& sources);
// Closes the font file and its extension (shutdown).
void font_close(FontState& font);

// Flips fanti and opens the other font. On success the old file is closed, the
// new one kept (the extension follows the face) and `redraw_bar` called; when
// the other font is missing, fanti is flipped back, "字库 %s 不存在" with the
// missing base name is passed to `show_short_message`, and -1 is returned.
int font_switch(FontState& font, pc::Dos& dos, SettingsRecord& settings, const FontSources& sources,
                const std::function<void(const char* message)>& show_short_message,
                const std::function<void()>& redraw_bar);

// 32 bytes of the glyph of a GBK code: a place in the cache, or the glyph
// buffer after a read from a file (valid until the next fetch). GB2312 codes
// (both bytes A1h-FEh) come from CCLIB.16 / CCLIBF.16 as always: codes without a
// glyph there, and glyphs beyond the end of the file, give a blank glyph. The
// other GBK codes (lead 81h-FEh, trail 40h-7Eh or 80h-FEh, taken as they are)
// come from the extension; when it is missing, or does not hold the glyph in
// full, they are drawn with the hollow square A1F5h, so that a character is
// never left out unseen. Other byte pairs keep the GB2312 rule (the top bits
// set first).
const uint8_t* fetch_chinese_glyph(FontState& font, uint8_t first, uint8_t second);
// 16 rows of one byte of an ASCII glyph.
const uint8_t* fetch_ascii_glyph(FontState& font, uint8_t code);

// Takes the ASCII font of the mode just set: the BIOS graphics character table.
void font_use_bios_ascii(FontState& font, const pc::VideoBios& video);
// Type 7: loads ascii.16 (4096 bytes from byte offset 64). False when nothing
// opens; `tried` then names the last path tried. A short file leaves the missing
// glyphs blank.
bool font_load_ascii16(FontState& font, pc::Dos& dos, const FontSources& sources,
                       std::string& tried);

}  // namespace hx
