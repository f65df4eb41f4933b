#include "runtime/core/settings_file.h"

#include <array>

#include "platform/dos.h"
#include "platform/safe_save.h"

namespace hx {
namespace {

// Closes a DOS handle on every way out.
class Handle {
public:
    Handle(pc::Dos& dos, int handle) : dos_(dos), handle_(handle) {}
    ~Handle() {
        if (handle_ >= 0) dos_.close(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return handle_; }
    int release() {
        const int h = handle_;
        handle_ = -1;
        return h;
    }

private:
    pc::Dos& dos_;
    int handle_;
};

// Reads up to `count` bytes, in as many DOS reads as it takes; -1 on an error.
int64_t read_up_to(pc::Dos& dos, int handle, uint8_t* into, size_t count) {
    size_t got = 0;
    while (got < count) {
        const int32_t n = dos.read(handle, into + got, static_cast<uint32_t>(count - got));
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

}  // namespace

bool load_settings(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer,
                   SettingsRecord& record, SettingsFile& file) {
    Handle handle(dos, open_dict_file(dos, dirs, buffer, settings_file_name, dirs.network));
    if (handle.get() < 0) return false;
    // A file that cannot be read is not the settings: the built-in record stays,
    // and the file is never written back (its header, record and tail are kept).
    file.path.reset();
    file.unreadable = true;
    if (dos.seek(handle.get(), static_cast<int64_t>(settings_file_header_size),
                 pc::SeekFrom::start) < 0) {
        return true;
    }
    std::array<uint8_t, settings_record_size> data{};
    const int64_t got = read_up_to(dos, handle.get(), data.data(), data.size());
    if (got < 0) return true;
    file.unreadable = false;
    file.path = buffer.path;
    read_record_bytes(record, data.data(), static_cast<size_t>(got));
    check_settings_fields(record);
    return true;
}

void keep_settings_in_network_directory(const Directories& dirs, SettingsFile& file) {
    if (file.path && *file.path == join_path(dirs.program, settings_file_name))
        file.path = join_path(dirs.network, settings_file_name);
}

bool save_settings(pc::Dos& dos, const SettingsRecord& record, const SettingsFile& file) {
    if (!file.path) return false;
    const std::string& path = *file.path;
    Handle old(dos, dos.open(path, pc::OpenMode::read));
    // A file that is there but cannot be read is not replaced: its header and
    // tail would be lost.
    if (old.get() < 0 && dos.exists(path)) return false;
    pc::FileReplacement out(dos, path, settings_temp_label);
    if (!out.open("wb")) return false;
    pc::DosStream& to = *out.stream();

    // The old file's first 64 bytes (zeros where it is shorter); a file that has
    // gone gets the header hxsdkcfg writes.
    std::array<uint8_t, settings_file_header_size> header = settings_file_header();
    if (old.get() >= 0) {
        header.fill(0);
        if (read_up_to(dos, old.get(), header.data(), header.size()) < 0) return false;
    }
    if (to.write(header.data(), header.size()) != header.size()) return false;
    if (to.write(record_bytes(record), settings_record_size) != settings_record_size) return false;

    // Everything after the record, as it was.
    if (old.get() >= 0) {
        const auto tail_at = static_cast<int64_t>(settings_file_header_size + settings_record_size);
        if (dos.seek(old.get(), tail_at, pc::SeekFrom::start) < 0) return false;
        std::array<uint8_t, 16384> chunk{};
        for (;;) {
            const int32_t n =
                dos.read(old.get(), chunk.data(), static_cast<uint32_t>(chunk.size()));
            if (n < 0) return false;
            if (n == 0) break;
            if (to.write(chunk.data(), static_cast<size_t>(n)) != static_cast<size_t>(n))
                return false;
        }
    }
    return out.commit();
}

}  // namespace hx
