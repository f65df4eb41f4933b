// What a program or a TCP peer sends to the Hayes modem: any bytes, answered
// without a fault. No dial command is set, so ATD dials nothing.
#include <cstddef>
#include <cstdint>

#include "platform/modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::HayesModem modem({}, "");
    for (size_t i = 0; i < size; ++i) {
        modem.take(data[i]);
        while (modem.has_output()) (void)modem.next_output();
    }
    (void)pc::tel_number(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
