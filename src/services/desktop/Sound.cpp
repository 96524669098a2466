#include "services/desktop/Sound.h"

#include <QFileInfo>

#include "services/desktop/AudioOutput.h"
#include "services/modules/ModuleLoader.h"
#include "services/runtime/Background.h"

namespace platform {
namespace {

class DesktopSound final : public SoundService {
public:
    void playFileAsync(const QString& path) override {
        const QByteArray file = QFileInfo(path).isReadable() ? QFile::encodeName(path) : QByteArray();
        runInBackground([file] { play(file); });
    }

private:
    // Runs on the worker thread only.
    static void play(const QByteArray& file) {
        using services::modules::EventSound;
        // The sound libraries are loaded with the first sound.
        const auto* module = services::modules::SoundModuleLoaded();
        if (!module) return;  // no sound system: silence is fine
        const EventSound result = module->playEvent(file.constData());
        // Neither could be played: a missing device is worth one line.
        if (result == EventSound::NotPlayed && !AudioOutputAvailable()) TellNoAudioOutput();
    }
};

SoundService* g_sound = nullptr;

}  // namespace

SoundService& sound() {
    static DesktopSound real;
    return g_sound ? *g_sound : real;
}

void setSound(SoundService* service) { g_sound = service; }

}  // namespace platform
