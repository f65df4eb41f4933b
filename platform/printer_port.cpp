#include "platform/printer_port.h"

#include <cstdio>

namespace pc {
namespace {

// A port with no printer attached: busy, paper out and selected read back as a
// real port's floating lines give them, and every byte times out.
class NoPrinter final : public PrinterBackend {
public:
    bool write(uint8_t) override { return false; }
    uint8_t status() const override { return PrinterStatus::paper_out | PrinterStatus::selected; }
};

// Bytes are appended to a file (opened at the first byte).
class FilePrinter final : public PrinterBackend {
public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    bool write(uint8_t byte) override {
        if (file_ == nullptr && !failed_) {
            file_ = std::fopen(path_.c_str(), "ab");
            failed_ = file_ == nullptr;
        }
        if (file_ == nullptr) return false;
        if (std::fputc(byte, file_) == EOF) {
            failed_ = true;
            return false;
        }
        std::fflush(file_);
        return true;
    }
    uint8_t status() const override {
        if (failed_) return PrinterStatus::io_error | PrinterStatus::selected;
        return PrinterStatus::not_busy | PrinterStatus::selected;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& spec, std::string& error) {
    if (spec == "none") return std::make_unique<NoPrinter>();
    if (spec.size() > 5 && spec.compare(0, 5, "file:") == 0)
        return std::make_unique<FilePrinter>(spec.substr(5));
    error = "\"" + spec + "\" is not a printer port back-end; allowed: none, file:PATH";
    return nullptr;
}

PrinterPort::PrinterPort(std::unique_ptr<PrinterBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NoPrinter>();
}

uint8_t PrinterPort::print_char(uint8_t ch) {
    if (!backend_->write(ch)) return static_cast<uint8_t>(backend_->status() | PrinterStatus::timeout);
    return backend_->status();
}

uint8_t PrinterPort::init() { return backend_->status(); }

uint8_t PrinterPort::status() const { return backend_->status(); }

}  // namespace pc
