// The configuration program's console on the emulated PC: keys through the
// text-mode key reader, output and line input through the DOS console.
#pragma once

#include "config/terminal.h"
#include "std/key_reader.h"

namespace pc {
class Machine;
}

namespace cfg {

class MachineTerminal : public Terminal {
public:
    explicit MachineTerminal(pc::Machine& machine) : machine_(machine) {}
    uint16_t read_key() override;
    void write(const char* bytes, size_t count) override;
    size_t read_line(char* buffer, size_t size) override;

private:
    pc::Machine& machine_;
    txt::KeyReader reader_;
};

}  // namespace cfg
