#include "services/desktop/AudioOutput.h"

#include <alsa/asoundlib.h>    // for snd_lib_error_set_handler
#include <pcaudiolib/audio.h>  // for create_audio_device_object: the desktop's sound server, else ALSA
#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// One output object for the process, opened for each piece of sound.
audio_object* output() {
    static audio_object* object = create_audio_device_object(nullptr, "KTVR", "Spoken messages");
    return object;
}

std::mutex g_outputUse;

// The output, opened for 16-bit mono samples at `rate`; null when there is none.
audio_object* OpenOutput(int rate) {
    audio_object* out = output();
    if (!out || audio_object_open(out, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1) != 0) return nullptr;
    return out;
}

}  // namespace

void QuietSoundLibraries() { snd_lib_error_set_handler(ignoreAlsaMessage); }

void TellNoAudioOutput() {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fputs("ktvr: no audio output; spoken messages and sounds are off\n", stderr);
}

bool PlaySamples(const short* samples, std::size_t count, int rate) {
    std::lock_guard<std::mutex> lock(g_outputUse);
    audio_object* out = OpenOutput(rate);
    if (!out) {
        TellNoAudioOutput();
        return false;
    }
    audio_object_write(out, samples, count * sizeof(short));
    audio_object_drain(out);
    audio_object_close(out);
    return true;
}

bool AudioOutputAvailable() {
    std::lock_guard<std::mutex> lock(g_outputUse);
    audio_object* out = OpenOutput(22050);
    if (!out) return false;
    audio_object_close(out);
    return true;
}

}  // namespace platform
