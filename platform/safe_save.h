// Replacing a file whole, so that whatever happens meanwhile (a full disk, a
// failed write, the process killed, the power lost) the name holds either the
// old file or the new one, never a mix or an empty file: the new contents go to
// a file of their own beside the old one (created exclusively under a unique
// name, with the old file's mode and group), are flushed to the disk, and only
// then renamed over the old name; the directory is flushed after the rename.
// A target that is a symbolic link is replaced where the link leads, and the
// link stays.
//
//   pc::FileReplacement out(dos, "HXCARD.DBS", "HXCARD.$DB");
//   if (!out.open("wt")) -> cannot save;
//   out.stream()->write(...);
//   if (!out.commit()) -> not saved, the old file is as it was;
//
// commit() is finish() (the new file complete on the disk) then install() (the
// rename), for callers that must do something between the two.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace pc {

class FileReplacement {
public:
    // target: the file to replace, as a DOS path (an existing file in other
    // letter case is the one replaced). label: the name the program knows its
    // temporary file by; injected faults and critical errors use it.
    // mode_of: the file whose mode and group the new file takes (when it is a
    // plain file) instead of the target's: a file of the same contents.
    FileReplacement(Dos& dos, std::string target, std::string label, std::string mode_of = "");
    // A replacement neither installed nor kept is removed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the new file; mode "wb" or "wt" as fopen's. False when it cannot.
    bool open(const char* mode);
    // The stream to write the new contents to (null before a successful open).
    DosStream* stream() { return stream_.get(); }
    // Flushes and closes the stream with the data committed to the disk. False
    // when a write, the flush or the commit failed: install() then refuses.
    bool finish();
    // Renames the finished file over the target and commits the directory.
    // False (and the new file removed) when the rename fails.
    bool install();
    bool commit() { return finish() && install(); }
    // Removes the new file; the target stays as it was.
    void discard();

    const std::string& target() const { return target_; }
    const std::string& path() const { return path_; }  // the new file's host path

private:
    Dos& dos_;
    std::string target_;
    std::string placed_;  // the host path the new file takes: the target, or where its links lead
    std::string label_;
    std::string mode_of_;
    std::string path_;
    std::unique_ptr<DosStream> stream_;
    int handle_ = -1;
    bool finished_ = false;
    bool failed_ = false;
};

// The whole new contents of `target`, given in pieces, through a replacement.
bool replace_file(Dos& dos, const std::string& target, const std::string& label,
                  std::span<const std::span<const uint8_t>> pieces);

// Removes what replacements cut off half way (the program killed, the power
// lost) left in the host directory `directory`: files named by one of a
// program's labels, `family` and two capital letters ("HXCARD.$" + "DB"),
// then "." and the unique part of 6 to 8 letters and digits. Only plain files
// of this user go, never a link. For a program that holds the lock under
// which such files are made, so that no live save's file is taken. The
// names removed.
std::vector<std::string> remove_stale_replacements(const std::string& directory,
                                                   const std::string& family);

}  // namespace pc
