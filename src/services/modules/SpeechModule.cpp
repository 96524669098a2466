// ktvr-speech.so: the espeak-ng engine, loaded the first time a message is
// spoken.
#include <espeak-ng/speak_lib.h>  // for espeak_Initialize, espeak_Synth

#include "services/modules/ModuleAbi.h"

namespace {

struct Sink {
    void (*take)(void* context, const short* samples, int count);
    void* context;
};
Sink* g_sink = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
    if (wav && count > 0 && g_sink) g_sink->take(g_sink->context, wav, count);
    return 0;
}

int render(const char* utf8, std::size_t size, void (*take)(void*, const short*, int), void* context) {
    // Without its data the engine would end the process unless told not to.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return rate;
    Sink sink{take, context};
    espeak_SetSynthCallback(collect);
    g_sink = &sink;
    espeak_Synth(utf8, size + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    g_sink = nullptr;
    return rate;
}

const services::modules::SpeechModule kTable{render};

}  // namespace

KTVR_MODULE_ENTRY(SpeechModule, ktvr_speech_module, kTable)
