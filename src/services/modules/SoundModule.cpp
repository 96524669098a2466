// ktvr-sound.so: the audio output (pcaudio: the desktop's sound server, else
// ALSA) and event sounds (libcanberra), loaded the first time a sound is made.
#include <alsa/asoundlib.h>    // for snd_lib_error_set_handler
#include <canberra.h>          // for ca_context_play: event sounds through the desktop's sound server
#include <pcaudiolib/audio.h>  // for create_audio_device_object
#include <mutex>

#include "services/modules/ModuleAbi.h"

namespace {

using services::modules::EventSound;

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietLibraries() { snd_lib_error_set_handler(ignoreAlsaMessage); }

// One output object for the process, opened for each piece of sound.
audio_object* output() {
    static audio_object* object = create_audio_device_object(nullptr, "KTVR", "Spoken messages");
    return object;
}

std::mutex g_outputUse;

// The output, opened for 16-bit mono samples at `rate`; null when there is none.
audio_object* openOutput(int rate) {
    audio_object* out = output();
    if (!out || audio_object_open(out, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1) != 0) return nullptr;
    return out;
}

bool playSamples(const short* samples, std::size_t count, int rate) {
    std::lock_guard<std::mutex> lock(g_outputUse);
    audio_object* out = openOutput(rate);
    if (!out) return false;
    audio_object_write(out, samples, count * sizeof(short));
    audio_object_drain(out);
    audio_object_close(out);
    return true;
}

bool outputAvailable() {
    std::lock_guard<std::mutex> lock(g_outputUse);
    audio_object* out = openOutput(22050);
    if (!out) return false;
    audio_object_close(out);
    return true;
}

ca_context* openEvents() {
    ca_context* c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS) return nullptr;
    ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "KTVR", CA_PROP_APPLICATION_ID, "ktvr", nullptr);
    if (ca_context_open(c) != CA_SUCCESS) {
        ca_context_destroy(c);
        return nullptr;
    }
    return c;
}

// Called from one worker thread at a time.
EventSound playEvent(const char* file) {
    static ca_context* context = openEvents();
    if (!context) return EventSound::NoSoundSystem;
    int rc = CA_ERROR_NOTFOUND;
    if (file && *file)
        rc = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file, CA_PROP_MEDIA_ROLE, "event", nullptr);
    if (rc != CA_SUCCESS)
        rc = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_MEDIA_ROLE, "event", nullptr);
    return rc == CA_SUCCESS ? EventSound::Played : EventSound::NotPlayed;
}

const services::modules::SoundModule kTable{quietLibraries, playSamples, outputAvailable, playEvent};

}  // namespace

KTVR_MODULE_ENTRY(SoundModule, ktvr_sound_module, kTable)
