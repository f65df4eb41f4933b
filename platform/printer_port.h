// Parallel printer ports LPT1-LPT4 through the BIOS (INT 17h). Back-ends:
// "none" (not ready), "file:PATH" (bytes appended); the printing issue adds pipes
// to commands and host devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// Printer status byte (AH of INT 17h).
struct PrinterStatus {
    static constexpr uint8_t timeout = 0x01;
    static constexpr uint8_t io_error = 0x08;
    static constexpr uint8_t selected = 0x10;
    static constexpr uint8_t paper_out = 0x20;
    static constexpr uint8_t acknowledge = 0x40;
    static constexpr uint8_t not_busy = 0x80;
};

class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    virtual bool write(uint8_t byte) = 0;  // false: the byte was not taken
    virtual uint8_t status() const = 0;    // PrinterStatus bits as a real port gives them
};

std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& spec, std::string& error);

class PrinterPort {
public:
    explicit PrinterPort(std::unique_ptr<PrinterBackend> backend);
    uint8_t print_char(uint8_t ch);  // AH=00h: returns the status byte
    uint8_t init();                  // AH=01h
    uint8_t status() const;          // AH=02h

private:
    std::unique_ptr<PrinterBackend> backend_;
};

}  // namespace pc
