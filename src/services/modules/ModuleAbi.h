#pragma once
// What the program and its modules agree on. Speech, sounds and the network
// pull in large libraries (espeak-ng, libcanberra with its sound server and
// codecs, ALSA, Qt Network with Kerberos and the proxy library) that a
// running lock never needs: each lies in a module beside the program,
// loaded the first time it is used. A module gives one table of functions,
// asked for by the table's version; a module of another build answers null
// and is treated as missing.
#include <cstddef>

namespace services::modules {

// Every module's entry has this shape: the table for `version`, or null.
using ModuleEntry = const void* (*)(int version);

// ktvr-speech.so: the speech engine, without any audio output.
struct SpeechModule {
    static constexpr const char* kFile = "ktvr-speech.so";
    static constexpr const char* kEntry = "ktvr_speech_module";
    static constexpr int kVersion = 1;
    // Renders UTF-8 text, handing the 16-bit samples to `sink` piece by
    // piece; returns the sample rate, or 0 or less when the engine cannot
    // start. One call at a time.
    int (*render)(const char* utf8, std::size_t size, void (*sink)(void* context, const short* samples, int count),
                  void* context);
};

// What an event sound came to.
enum class EventSound { Played, NotPlayed, NoSoundSystem };

// ktvr-sound.so: the audio output of spoken messages, and event sounds
// through the desktop's sound server.
struct SoundModule {
    static constexpr const char* kFile = "ktvr-sound.so";
    static constexpr const char* kEntry = "ktvr_sound_module";
    static constexpr int kVersion = 1;
    void (*quietLibraries)();
    // 16-bit mono samples at `rate`, played to the end; false when no output
    // could be opened.
    bool (*playSamples)(const short* samples, std::size_t count, int rate);
    bool (*outputAvailable)();
    // The file (when not empty), else the desktop's alert sound.
    EventSound (*playEvent)(const char* file);
};

}  // namespace services::modules

// Each module's entry, defined in the module itself.
#define KTVR_MODULE_ENTRY(Table, name, table)                                                                \
    extern "C" __attribute__((visibility("default"))) const void* name(int version) {                        \
        return version == services::modules::Table::kVersion ? static_cast<const void*>(&(table)) : nullptr; \
    }
