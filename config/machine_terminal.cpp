#include "config/machine_terminal.h"

#include "platform/machine.h"

namespace cfg {

// Closing the window, the terminal gone, SIGTERM or SIGHUP end the program as
// "Q" does: nothing is written before "S".
uint16_t MachineTerminal::read_key() {
    const uint16_t key = txt::read_key(machine_, reader_);
    if (key == 0) machine_.exit(1);
    return key;
}

// Standard output in text mode: every line end goes out as CR LF.
void MachineTerminal::write(const char* bytes, size_t count) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') continue;
        machine_.console.write(bytes + start, i - start);
        machine_.console.write("\r\n", 2);
        start = i + 1;
    }
    machine_.console.write(bytes + start, count - start);
}

size_t MachineTerminal::read_line(char* buffer, size_t size) {
    if (size == 0) return 0;
    const int max_chars = size - 1 > 255 ? 255 : static_cast<int>(size - 1);
    const int got = machine_.console.read_line(buffer, max_chars);
    // Asked to end while a line was being typed: as "Q", nothing is written.
    if (got < 0) machine_.exit(1);
    const size_t length = static_cast<size_t>(got);
    buffer[length] = 0;
    return length;
}

}  // namespace cfg
