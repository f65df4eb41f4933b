// A dialog run in the test process: a machine of its own, keys and lines from a
// fake console, and a hook that sees the machine at every key the dialog reads.
#pragma once

#include <functional>

#include "config/session.h"
#include "fake_terminal.h"
#include "settings/settings_record.h"
#include "tests/std/step_frontend.h"

namespace cfg {

class HookedTerminal : public FakeTerminal {
public:
    std::function<void(int key_number)> on_key;
    int keys_read = 0;
    uint16_t read_key() override {
        if (on_key) on_key(keys_read);
        ++keys_read;
        return FakeTerminal::read_key();
    }
};

struct DialogFixture {
    txt::TestMachine test_machine;
    HookedTerminal term;
    ConfigState state;
    Session session{*test_machine.machine, term, state};

    DialogFixture() { state.record = hx::builtin_settings; }
    pc::Machine& machine() { return *test_machine.machine; }
};

}  // namespace cfg
