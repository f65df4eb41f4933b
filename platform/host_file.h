// Files of the host that are no DOS files: named exactly as given, as Linux
// programs name them, without the DOS layer's letter-case matching (which
// would take "A.vcf" for "a.vcf", and reads the whole directory for every new
// name). The .vcf files of a vdir, one card each, are such files.
//
// A replacement is as safe as a save of the cards: the new bytes go to a file
// created exclusively under a unique name beside the old one (no link is
// followed), with the old file's mode, are flushed to the disk and renamed
// over it; the directory is flushed after the rename.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace pc {

// The host path a path finally stands for: the path, or where its symbolic
// links lead (the file may not be there yet).
std::string follow_links(const std::string& path);

// Writes all the bytes to a host file descriptor, going on after interrupted
// and short writes; false on an error.
bool write_all(int fd, std::string_view bytes);

class HostFiles {
public:
    // Faults to inject, as HXPC_FAULT gives them: a replacement's "create" and
    // "write" are matched by its label, a removal ("any") by the file's name.
    void set_faults(std::vector<FaultSpec> faults);

    // The bytes of a regular file (a link, FIFO or device is refused, nothing
    // is waited on), at most `max_bytes`; empty with `problem` set otherwise.
    std::optional<std::string> read(const std::string& path, size_t max_bytes,
                                    std::string& problem) const;

    // Replaces or makes files, with one flush to the disk for all of them
    // instead of one each: stage() writes the new bytes of `path` under a
    // temporary name starting with `label` (false when it cannot: nothing is
    // left of it), commit_staged() flushes them all, renames each over its
    // target and flushes the directories, and tells for each staged file, in
    // order, whether it is in place (where it is not, the old file is as it
    // was). A file staged and never committed is removed with this object.
    bool stage(const std::string& path, const std::string& label, std::string_view bytes);
    // The same with the new bytes given in pieces: `produce` hands each to the
    // `put` it gets (false when it cannot be written) and says whether all went.
    using Put = std::function<bool(std::string_view)>;
    bool stage(const std::string& path, const std::string& label,
               const std::function<bool(const Put& put)>& produce);
    std::vector<bool> commit_staged();

    // Removes a file; the directory is flushed by the next commit_staged().
    bool remove(const std::string& path);

    HostFiles() = default;
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

private:
    bool injected(FaultSpec::Op op, const std::string& name);

    struct Staged {
        std::string target;
        std::string temp;  // empty: failed
    };
    std::vector<Staged> staged_;
    std::vector<std::string> touched_directories_;

    std::vector<FaultCounter> faults_;
};

}  // namespace pc
