#include "services/desktop/Speech.h"

#include <mutex>

#include "services/desktop/AudioOutput.h"
#include "services/modules/ModuleAbi.h"
#include "services/modules/ModuleLoader.h"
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

void collect(void* context, const short* samples, int count) {
    auto* rendered = static_cast<std::vector<short>*>(context);
    rendered->insert(rendered->end(), samples, samples + count);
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
    std::vector<short> samples;
    // The engine and its data are loaded with the first text spoken; without
    // the speech module there is no engine.
    const auto* module = services::modules::Module<services::modules::SpeechModule>();
    if (!module) return samples;
    const QByteArray utf8 = text.toUtf8();
    const int rate = module->render(utf8.constData(), std::size_t(utf8.size()), collect, &samples);
    if (rate <= 0) return {};
    if (sampleRate) *sampleRate = rate;
    return samples;
}

}  // namespace platform
