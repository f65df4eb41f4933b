#include "platform/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

FileReplacement::FileReplacement(Dos& dos, std::string target, std::string label,
                                 std::string mode_of)
    : dos_(dos),
      target_(std::move(target)),
      label_(std::move(label)),
      mode_of_(std::move(mode_of)) {}

FileReplacement::~FileReplacement() { discard(); }

bool FileReplacement::open(const char* mode) {
    discard();
    failed_ = false;
    finished_ = false;
    // A target that is a symbolic link (into a synced folder, say) is saved
    // through it: the new file goes beside the file it stands for and takes
    // that one's place; the link stays.
    placed_ = dos_.link_target(target_);
    handle_ = dos_.create_replacement(placed_, label_, path_, mode_of_);
    if (handle_ < 0) {
        path_.clear();
        return false;
    }
    stream_ = dos_.fdopen(handle_, mode);
    if (!stream_) {
        dos_.close(handle_);
        dos_.remove(path_);
        handle_ = -1;
        path_.clear();
        return false;
    }
    return true;
}

bool FileReplacement::finish() {
    if (finished_) return !failed_;
    if (!stream_) return false;
    finished_ = true;
    // The data reach the disk before the name does, so a crash after the rename
    // can never leave an empty or partial file under the target's name.
    if (stream_->flush() != 0 || stream_->error() || dos_.commit(handle_) != 0) failed_ = true;
    if (stream_->close() != 0) failed_ = true;
    stream_.reset();
    handle_ = -1;
    return !failed_;
}

bool FileReplacement::install() {
    if (!finished_ || failed_ || path_.empty()) {
        discard();
        return false;
    }
    if (!dos_.rename(path_, placed_)) {
        discard();
        return false;
    }
    path_.clear();
    // The rename is done; a directory that cannot be flushed (a file system
    // without that) leaves the new file in place all the same.
    dos_.commit_directory(placed_);
    return true;
}

void FileReplacement::discard() {
    if (stream_) {
        stream_->close();
        stream_.reset();
        handle_ = -1;
    }
    if (!path_.empty()) {
        dos_.remove(path_);
        path_.clear();
    }
}

bool replace_file(Dos& dos, const std::string& target, const std::string& label,
                  std::span<const std::span<const uint8_t>> pieces) {
    FileReplacement out(dos, target, label);
    if (!out.open("wb")) return false;
    for (std::span<const uint8_t> piece : pieces) {
        if (piece.empty()) continue;
        if (out.stream()->write(piece.data(), piece.size()) != piece.size()) return false;
    }
    return out.commit();
}

namespace {

bool stale_name(const std::string& name, const std::string& family) {
    if (name.size() < family.size() + 3 || name.compare(0, family.size(), family) != 0)
        return false;
    const size_t label_end = family.size() + 2;
    for (size_t i = family.size(); i < label_end; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    if (name[label_end] != '.') return false;
    const size_t unique = name.size() - label_end - 1;
    if (unique < 6 || unique > 8) return false;
    for (size_t i = label_end + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> remove_stale_replacements(const std::string& directory,
                                                   const std::string& family) {
    std::vector<std::string> removed;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return removed;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!stale_name(name, family)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) removed.push_back(name);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace pc
