/*
 * Passes samples and device questions to the separately loaded sound module, and treats a module
 * that did not load like a missing audio output.
 */
#include "services/desktop/AudioOutput.h"

#include <atomic>
#include <cstdio>

#include "services/modules/ModuleLoader.h"

namespace platform {

using services::modules::SoundModuleLoaded;

void QuietSoundLibraries() {
    // The libraries are loaded with the first sound, and quietened then.
    services::modules::QuietSoundModule();
}

void TellNoAudioOutput() {
    static std::atomic<bool> told{false};
    // exchange sets the flag and returns its old value in one step, so of several threads failing
    // together just one writes the line.
    if (!told.exchange(true)) std::fputs("ktvr: no audio output; spoken messages and sounds are off\n", stderr);
}

bool PlaySamples(const short* samples, std::size_t count, int rate) {
    const auto* module = SoundModuleLoaded();
    if (!module || !module->playSamples(samples, count, rate)) {
        TellNoAudioOutput();
        return false;
    }
    return true;
}

bool AudioOutputAvailable() {
    const auto* module = SoundModuleLoaded();
    return module && module->outputAvailable();
}

}  // namespace platform
