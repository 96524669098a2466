#pragma once
// Spoken announcements of the lock screen.
#include <QString>
#include <vector>

namespace platform {

class SpeechService {
public:
    virtual ~SpeechService() = default;
    // Queues the text and returns at once; without a speech engine or an audio
    // device nothing is heard and nothing else happens.
    virtual void speak(const QString& text) = 0;
};

SpeechService& speech();
void setSpeech(SpeechService* service);  // nullptr restores the real one

// The engine's rendering of `text` as 16-bit samples, with no audio device
// involved; empty when the engine is missing. speak() plays what this gives;
// both run on one thread at a time (the engine is not thread-safe).
std::vector<short> renderSpeech(const QString& text, int* sampleRate = nullptr);

}  // namespace platform
