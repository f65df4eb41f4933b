#include "platform/serial.h"

#include <cstdio>

namespace pc {
namespace {

// Modem status (AL of INT 14h).
constexpr uint8_t modem_cts = 0x10;
constexpr uint8_t modem_dsr = 0x20;
constexpr uint8_t modem_dcd = 0x80;

// No device behind the port: every transfer times out.
class NoSerial final : public SerialBackend {
public:
    bool send(uint8_t) override { return false; }
    int receive() override { return -1; }
    bool connected() const override { return false; }
};

// Bytes sent are appended to a file (opened at the first byte); nothing arrives.
class FileSerial final : public SerialBackend {
public:
    explicit FileSerial(std::string path) : path_(std::move(path)) {}
    ~FileSerial() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FileSerial(const FileSerial&) = delete;
    FileSerial& operator=(const FileSerial&) = delete;
    bool send(uint8_t byte) override {
        if (file_ == nullptr && !failed_) {
            file_ = std::fopen(path_.c_str(), "ab");
            failed_ = file_ == nullptr;
        }
        if (file_ == nullptr) return false;
        if (std::fputc(byte, file_) == EOF) return false;
        std::fflush(file_);
        return true;
    }
    int receive() override { return -1; }
    bool connected() const override { return !failed_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<SerialBackend> make_serial_backend(const std::string& spec, std::string& error) {
    if (spec == "none") return std::make_unique<NoSerial>();
    if (spec.size() > 5 && spec.compare(0, 5, "file:") == 0)
        return std::make_unique<FileSerial>(spec.substr(5));
    error = "\"" + spec + "\" is not a serial port back-end; allowed: none, file:PATH";
    return nullptr;
}

SerialPort::SerialPort(std::unique_ptr<SerialBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NoSerial>();
}

namespace {
uint16_t ax(uint8_t line, uint8_t modem) { return static_cast<uint16_t>(line << 8 | modem); }
}  // namespace

uint16_t SerialPort::status() {
    if (!backend_->connected()) return ax(LineStatus::timeout, 0);
    return ax(LineStatus::thr_empty | LineStatus::tsr_empty, modem_cts | modem_dsr | modem_dcd);
}

uint16_t SerialPort::init(uint8_t params) {
    params_ = params;
    backend_->set_params(params);
    return status();
}

uint16_t SerialPort::send(uint8_t ch) {
    if (!backend_->send(ch)) return static_cast<uint16_t>(ax(LineStatus::timeout, 0) | ch);
    return static_cast<uint16_t>((status() & 0xFF00) | ch);
}

uint16_t SerialPort::receive() {
    int b = backend_->receive();
    if (b < 0) return ax(LineStatus::timeout, 0);
    return static_cast<uint16_t>((status() & 0xFF00 & 0x1E00) | static_cast<uint8_t>(b));
}

}  // namespace pc
