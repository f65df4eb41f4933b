// A front-end for tests: one scripted step per poll of the program once the
// keys of the previous steps have been taken, one virtual tick per idle poll. When the steps run
// out it types a 0xFF byte, so a reader that waits for more than the test planned ends with a code
// the test rejects.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/machine.h"

namespace txt {

using Step = std::function<void(pc::Machine&)>;

class StepFrontend : public pc::Frontend {
public:
    explicit StepFrontend(std::deque<Step>& steps) : steps_(steps) {}
    void pump(pc::Machine& machine) override {
        if (!machine.keyboard.buffer_empty()) return;
        if (steps_.empty()) {
            machine.keyboard.put_raw(0xFF);
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (step) step(machine);
    }
    void idle(pc::Machine& machine) override { machine.clock.advance(); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }

private:
    std::deque<Step>& steps_;
};

struct TestMachine {
    std::deque<Step> steps;
    std::unique_ptr<pc::Machine> machine;

    explicit TestMachine(int mouse_buttons = 2) {
        pc::PlatformConfig config;
        config.mouse_buttons = mouse_buttons;
        machine = std::make_unique<pc::Machine>(config, std::make_unique<StepFrontend>(steps));
    }
    void then(Step step) { steps.push_back(std::move(step)); }
    void wait(int polls) {
        for (int i = 0; i < polls; ++i) steps.push_back(nullptr);
    }
    void key(pc::PcKey key, pc::KeyMods mods = {}) {
        then([key, mods](pc::Machine& m) { m.keyboard.press(key, mods); });
    }
    void click(int button) {
        then([button](pc::Machine& m) {
            m.mouse.button(button, true);
            m.mouse.button(button, false);
        });
    }
};

}  // namespace txt
