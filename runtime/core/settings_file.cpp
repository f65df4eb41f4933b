#include "runtime/core/settings_file.h"

#include <array>

#include "platform/dos.h"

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

}  // namespace

bool load_settings(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer,
                   SettingsRecord& record, SettingsFile& file) {
    Handle handle(dos, open_dict_file(dos, dirs, buffer, settings_file_name, dirs.network));
    if (handle.get() < 0) return false;
    file.path = buffer.path;
    if (dos.seek(handle.get(), static_cast<int64_t>(settings_file_header_size),
                 pc::SeekFrom::start) < 0) {
        return true;
    }
    std::array<uint8_t, settings_record_size> data{};
    size_t got = 0;
    while (got < data.size()) {
        const int32_t n =
            dos.read(handle.get(), data.data() + got, static_cast<uint32_t>(data.size() - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    read_record_bytes(record, data.data(), got);
    return true;
}

void keep_settings_in_network_directory(const Directories& dirs, SettingsFile& file) {
    if (file.path && *file.path == join_path(dirs.program, settings_file_name))
        file.path = join_path(dirs.network, settings_file_name);
}

bool save_settings(pc::Dos& dos, const SettingsRecord& record, const SettingsFile& file) {
    if (!file.path) return false;
    int h = dos.open(*file.path, pc::OpenMode::write);
    const bool created = h < 0;
    if (created) h = dos.create(*file.path);
    Handle handle(dos, h);
    if (handle.get() < 0) return false;
    if (created) {
        const auto& header = settings_file_header();
        if (dos.write(handle.get(), header.data(), static_cast<uint32_t>(header.size())) !=
            static_cast<int32_t>(header.size()))
            return false;
    }
    if (dos.seek(handle.get(), static_cast<int64_t>(settings_file_header_size),
                 pc::SeekFrom::start) < 0) {
        return false;
    }
    const int32_t n = dos.write(handle.get(), record_bytes(record),
                                static_cast<uint32_t>(settings_record_size));
    const bool closed = dos.close(handle.release()) == 0;
    return n == static_cast<int32_t>(settings_record_size) && closed;
}

}  // namespace hx
