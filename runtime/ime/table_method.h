// The table input methods A-Z (method 4): a code table hxinput%c.dic in the
// shared dictionary buffer, in place of the PinYin dictionary, and its
// optional phrase file hxcizu%c.dic, kept open and read one bucket at a time.
// The typed keys make a code value; the characters whose code equals it, or
// begins with it, and the words of the phrase file are offered on the bar.
//
//   TableMethod table(dicts, dos, dirs, paths, blocks);
//   table_method_install(ctx, table);        // fills ctx.methods[4]
//   imode_switch(ctx, 4, 'B');               // loads hxinputB.dic
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/dict/dict_files.h"
#include "runtime/dict/table_dict.h"
#include "runtime/ime/ime_context.h"

namespace pc {
class Dos;
class DosStream;
}  // namespace pc

namespace hx {

inline constexpr const char* table_missing_text = "字典不存在：［HXINPUT%c.DIC］";
inline constexpr const char* no_freq_ram_text = "No RAM for Freq!";
inline constexpr int table_list_bytes = 2000;   // the display list
inline constexpr int table_prefix_chars = 400;  // most characters of a prefix list

// A phrase file as an open binary stream.
class StreamPhraseSource final : public dict::PhraseSource {
public:
    explicit StreamPhraseSource(std::unique_ptr<pc::DosStream> stream);
    ~StreamPhraseSource() override;
    uint64_t size() override { return size_; }
    bool read_at(uint64_t offset, uint8_t* out, size_t count) override;

private:
    std::unique_ptr<pc::DosStream> stream_;
    uint64_t size_ = 0;
};

struct TableMethod final : MethodHandler {
    TableMethod(dict::Dictionaries& d, pc::Dos& dos_, const Directories& dirs_, PathBuffer& paths_,
                MemoryBlocks& blocks_)
        : dicts(d), dos(dos_), dirs(dirs_), paths(paths_), blocks(blocks_) {}

    KeyResult key(ImeContext& ctx, uint16_t key) override;
    bool enter(ImeContext& ctx, uint8_t letter) override;
    void leave(ImeContext& ctx) override;
    void selected(ImeContext& ctx, const Selection& selection) override;
    int reading(uint8_t first, uint8_t second, char* out, int size) const override;

    dict::Dictionaries& dicts;
    pc::Dos& dos;
    const Directories& dirs;
    PathBuffer& paths;
    MemoryBlocks& blocks;

    dict::CodeTable table;  // over the shared buffer while a table is loaded
    std::unique_ptr<StreamPhraseSource> phrases;
    // Where a table file is read and checked before it replaces anything.
    std::array<uint8_t, dict::kTableMaxBytes> staging{};
    // One bucket of the phrase file.
    std::array<uint8_t, dict::kBucketScratchBytes> scratch{};
    std::array<uint8_t, table_list_bytes> list{};
    // The PinYin use counts while a table holds the shared buffer (taken once).
    uint8_t* counts_block = nullptr;
    // A full code showed its list (or a Space was refused): the next Space selects.
    bool warned = false;
};

// Loads the code table of letter A-Z and opens its phrase file. 0, or -1 when
// hxinput%c.dic is not there or is no usable table (the message is shown and
// the shared buffer keeps what it held).
int load_table_method(ImeContext& ctx, TableMethod& t, uint8_t letter);
// Gives the shared buffer back to PinYin: the phrase file closes, the PinYin
// dictionary is read again and gets its set-aside use counts.
void table_leave(ImeContext& ctx, TableMethod& t);

// One key: 0 when used, or the key for the field.
uint16_t table_key(ImeContext& ctx, TableMethod& t, uint16_t key);

// The words of every phrase record whose keys are exactly `keys`, in file
// order, as candidate entries (a word's first character a full GB code, the
// rest with bit 7 cleared; a one-character word in stored form). Words that
// do not fit `out` are left out. Returns the bytes written.
size_t phrase_entries(dict::PhraseSource& src, std::string_view keys, std::span<uint8_t> scratch,
                      std::span<uint8_t> out);

// ALT+Z: the keys of a character's code, or 0 when it has none.
int table_reading(const TableMethod& t, uint8_t first, uint8_t second, char* out, int size);

// Puts this method into ctx.methods[4].
void table_method_install(ImeContext& ctx, TableMethod& t);

}  // namespace hx
