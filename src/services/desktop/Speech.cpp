#include "services/desktop/Speech.h"

#include <espeak-ng/speak_lib.h>  // for espeak_Initialize, espeak_Synth
#include <mutex>

#include "services/desktop/AudioOutput.h"
#include "services/runtime/Background.h"

namespace platform {
namespace {

class EspeakSpeech final : public SpeechService {
public:
    void speak(const QString& text) override {
        runInBackground([text] {
            // The engine renders the text, and the program plays it: so the
            // program, not the engine, decides what a missing audio device
            // prints. Opening the device can fail or take its time: both
            // happen on the worker.
            int rate = 0;
            const std::vector<short> samples = renderSpeech(text, &rate);
            if (!samples.empty()) PlaySamples(samples.data(), samples.size(), rate);
        });
    }
};

SpeechService* g_speech = nullptr;

std::vector<short>* g_rendered = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
    if (wav && g_rendered) g_rendered->insert(g_rendered->end(), wav, wav + count);
    return 0;
}

}  // namespace

SpeechService& speech() {
    static EspeakSpeech real;
    return g_speech ? *g_speech : real;
}

void setSpeech(SpeechService* service) { g_speech = service; }

std::vector<short> renderSpeech(const QString& text, int* sampleRate) {
    static std::mutex engine;
    std::lock_guard<std::mutex> lock(engine);
    // Without its data the engine would end the process unless told not to.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    std::vector<short> samples;
    if (rate <= 0) return samples;
    if (sampleRate) *sampleRate = rate;
    espeak_SetSynthCallback(collect);
    g_rendered = &samples;
    const QByteArray utf8 = text.toUtf8();
    espeak_Synth(utf8.constData(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    g_rendered = nullptr;
    return samples;
}

}  // namespace platform
