// The dictionary files as the runtime opens and writes them: korinpy.dic with
// tolerate.dic through the data-file search into the shared buffer, korinlx.dic
// into its own 64 KB block, and both written back into the network directory.
#pragma once

#include <cstdint>

#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/tolerance.h"
#include "runtime/dict/word_facts.h"

namespace pc {
class Dos;
}

namespace dict {

// The runtime's dictionaries: the PinYin dictionary over the shared buffer, its
// tolerance pairs, the association dictionary and the weights and readings of
// its words.
struct Dictionaries {
    PinyinDictionary pinyin;
    TolerancePairs tolerance;
    AssocDictionary assoc;
    WordFacts words;
    GbkPinyin gbk;  // the GBK characters outside GB2312, by syllable
};

// Reads at most 30400 bytes of korinpy.dic (dictionary directory) into the shared
// buffer that `d.pinyin.buffer` names, takes it and reads the tolerance table
// and hxpygbk.dic (without which the lists hold GB2312 characters only).
// 0, or -1 when the file is not found, a read of it fails, or its bytes are no
// usable dictionary.
int load_pinyin_dictionary(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                           Dictionaries& d, uint32_t ticks);

// Writes the dictionary back as korinpy.dic in the network directory (through a
// new file renamed over the old one, pc::FileReplacement, so a failed write
// leaves the old file). -1 when there is
// nothing to write (PinYin unavailable, a user table in the buffer); a file that
// cannot be written is not reported, as the format of the run has no place to.
// hxpygbk.dic goes with it when a pick changed its order.
int save_pinyin_dictionary(pc::Dos& dos, const hx::Directories& dirs, Dictionaries& d,
                           uint32_t ticks);

// Reads korinlx.dic (dictionary directory): the block of 4096 paragraphs is taken
// on first use; 7576 bytes of index, then at most 65530 bytes of data. -1 when
// the file is not found, the block cannot be had, a read fails, or the index is
// incomplete. hxwords.dic (dictionary directory) is read with it, whole, when
// there is one; without it, or with one that is no well-formed file, the words
// keep the order of korinlx.dic and match every reading of their characters.
int load_association_dictionary(pc::Dos& dos, const hx::Directories& dirs, hx::PathBuffer& paths,
                                hx::MemoryBlocks& blocks, Dictionaries& d);

// Writes the index area and the data back as korinlx.dic in the network
// directory; -1 without writing when the association dictionary is unavailable.
int save_association_dictionary(pc::Dos& dos, const hx::Directories& dirs, Dictionaries& d);

}  // namespace dict
