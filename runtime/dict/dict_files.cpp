#include "runtime/dict/dict_files.h"

#include <span>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/safe_save.h"

namespace dict {
namespace {

constexpr const char* pinyin_file_name = "korinpy.dic";
constexpr const char* association_file_name = "korinlx.dic";
constexpr const char* tolerance_file_name = "tolerate.dic";
constexpr const char* words_file_name = "hxwords.dic";
constexpr const char* gbk_file_name = "hxpygbk.dic";
constexpr uint32_t association_block_paragraphs = 4096;

// Reads up to `count` bytes, in as many DOS reads as it takes. False when a read
// failed: what came before it is not the whole file, and a dictionary taken
// from it would be written back over the good one at the end of the run.
bool read_up_to(pc::Dos& dos, int handle, uint8_t* into, uint32_t count, uint32_t& got) {
    got = 0;
    while (got < count) {
        const int32_t n = dos.read(handle, into + got, count - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<uint32_t>(n);
    }
    return true;
}

// Writes the pieces as NAME in the network directory, in place of the old file
// only once they are all on the disk (the temporary goes by NAME.$$$).
bool write_whole(pc::Dos& dos, const hx::Directories& dirs, const char* name,
                 std::span<const std::span<const uint8_t>> pieces) {
    return pc::replace_file(dos, hx::join_path(dirs.network, name), std::string(name) + ".$$$",
                            pieces);
}

// A file of our own read whole (at most `limit` bytes) through the data-file
// search; false when it is not found, a read fails or it is longer.
bool read_whole_file(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                     const char* name, uint32_t limit, std::vector<uint8_t>& bytes) {
    const int handle = hx::open_dict_file(dos, dirs, paths, name, dirs.dictionary);
    if (handle < 0) return false;
    bytes.assign(limit + 1u, 0);
    uint32_t length = 0;
    const bool read = read_up_to(dos, handle, bytes.data(), limit + 1u, length);
    dos.close(handle);
    if (!read || length > limit) return false;
    bytes.resize(length);
    return true;
}

// hxwords.dic and hxpygbk.dic: a file that is missing, too long, unreadable
// or no well-formed file is not taken.
void load_word_facts(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                     WordFacts& words) {
    words = WordFacts{};
    std::vector<uint8_t> bytes;
    if (read_whole_file(dos, dirs, paths, words_file_name, kWordFactsMaxBytes, bytes))
        word_facts_load(words, bytes);
}

void load_gbk_pinyin(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                     GbkPinyin& gbk) {
    gbk = GbkPinyin{};
    std::vector<uint8_t> bytes;
    if (read_whole_file(dos, dirs, paths, gbk_file_name, kGbkPinyinMaxBytes, bytes))
        gbk_pinyin_load(gbk, bytes);
}

}  // namespace

int load_pinyin_dictionary(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                           Dictionaries& d, uint32_t ticks) {
    if (d.pinyin.buffer.size() < kSharedBufferSize) return -1;
    const int handle = hx::open_dict_file(dos, dirs, paths, pinyin_file_name, dirs.dictionary);
    if (handle < 0) return -1;
    uint32_t length = 0;
    const bool read = read_up_to(dos, handle, d.pinyin.buffer.data(), kSharedBufferSize, length);
    dos.close(handle);
    if (!read || pinyin_take_loaded(d.pinyin, length, ticks) != 0) return -1;

    auto stream = hx::fopen_dict_file(dos, dirs, paths, tolerance_file_name, dirs.dictionary);
    if (stream) {
        load_tolerance_table(d.tolerance,
                             [&](char* buffer, int size) { return stream->gets(buffer, size); });
    } else {
        d.tolerance = TolerancePairs{};
    }
    load_gbk_pinyin(dos, dirs, paths, d.gbk);
    return 0;
}

int save_pinyin_dictionary(pc::Dos& dos, const hx::Directories& dirs, Dictionaries& d,
                           uint32_t ticks) {
    if (d.gbk.available && d.gbk.changed) {
        const std::span<const uint8_t> gbk[] = {d.gbk.image};
        if (write_whole(dos, dirs, gbk_file_name, gbk)) d.gbk.changed = false;
    }
    std::span<const uint8_t> image = pinyin_prepare_save(d.pinyin, ticks);
    if (image.empty()) return -1;
    const std::span<const uint8_t> pieces[] = {image};
    write_whole(dos, dirs, pinyin_file_name, pieces);
    return 0;
}

int load_association_dictionary(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                                hx::MemoryBlocks& blocks, Dictionaries& d) {
    AssocDictionary& a = d.assoc;
    a.unavailable = true;
    const int handle = hx::open_dict_file(dos, dirs, paths, association_file_name, dirs.dictionary);
    if (handle < 0) return -1;
    if (a.block.size() < kAssocBlockSize) {
        uint8_t* block = hx::allocate_block(dos, blocks, association_block_paragraphs);
        if (block == nullptr) {
            dos.close(handle);
            return -1;
        }
        a.block = {block, kAssocBlockSize};
    }
    uint32_t index = 0, data = 0;
    bool read = read_up_to(dos, handle, a.index_area.data(), kAssocIndexSize, index);
    if (read && index == kAssocIndexSize)
        read = read_up_to(dos, handle, a.block.data(), kAssocDataMax, data);
    dos.close(handle);
    if (!read || assoc_take_loaded(a, index, data) != 0) return -1;
    load_word_facts(dos, dirs, paths, d.words);
    return 0;
}

int save_association_dictionary(pc::Dos& dos, const hx::Directories& dirs, Dictionaries& d) {
    AssocDictionary& a = d.assoc;
    if (a.unavailable) return -1;
    const std::span<const uint8_t> pieces[] = {
        std::span<const uint8_t>(a.index_area.data(), a.index_area.size()),
        std::span<const uint8_t>(a.block.data(), a.data_length)};
    write_whole(dos, dirs, association_file_name, pieces);
    return 0;
}

}  // namespace dict
