// The SDL window's sound: the PC speaker as a square wave, the audio device
// opened with the first tone.
#include "platform/sdl_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace pc::sdl_window {

namespace {

constexpr int audio_rate = 48000;
constexpr int16_t tone_amplitude = 3000;  // a modest square wave

// Standard error goes nowhere while this lives.
class HiddenStderr {
public:
    HiddenStderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~HiddenStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    HiddenStderr(const HiddenStderr&) = delete;
    HiddenStderr& operator=(const HiddenStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

void SdlFrontend::tone(bool on, double freq) {
    tone_freq_ = freq;
    tone_on_ = on;
    if (!on || audio_ != 0 || audio_failed_) return;
    // The audio device opens with the first tone, so silent programs never wait
    // for a sound server.
    std::string why;
    {
        // The sound libraries tell standard error at length what hardware or
        // server they miss; that is said once below instead.
        const HiddenStderr hidden;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            want.freq = audio_rate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            want.callback = audio_callback;
            want.userdata = this;
            SDL_AudioSpec have{};
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audio_ == 0) {
                why = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (audio_ == 0) {
        audio_failed_ = true;
        std::fprintf(stderr, "sound: no audio output (%s); tones are not heard\n",
                     why.empty() ? "no device" : why.c_str());
        return;
    }
    SDL_PauseAudioDevice(audio_, 0);
}

void SdlFrontend::audio_callback(void* self, Uint8* stream, int len) {
    auto* fe = static_cast<SdlFrontend*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);  // the device's own S16 buffer
    const int samples = len / 2;
    const bool on = fe->tone_on_;
    const double step = fe->tone_freq_ / audio_rate;
    for (int i = 0; i < samples; ++i) {
        if (!on || step <= 0.0 || step >= 0.5) {
            out[i] = 0;  // silence, or a tone above what the rate can carry
            continue;
        }
        fe->phase_ += step;
        if (fe->phase_ >= 1.0) fe->phase_ -= 1.0;
        out[i] = fe->phase_ < 0.5 ? tone_amplitude : static_cast<int16_t>(-tone_amplitude);
    }
}

}  // namespace pc::sdl_window
