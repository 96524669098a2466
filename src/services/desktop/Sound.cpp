#include "services/desktop/Sound.h"

#include <QFileInfo>

#include <canberra.h>  // for ca_context_play: event sounds through the desktop's sound server

#include "services/desktop/AudioOutput.h"
#include "services/runtime/Background.h"

namespace platform {
namespace {

class CanberraSound final : public SoundService {
public:
    void playFileAsync(const QString& path) override {
        const QByteArray file = QFileInfo(path).isReadable() ? QFile::encodeName(path) : QByteArray();
        runInBackground([file] { play(file); });
    }

private:
    // Runs on the worker thread only.
    static void play(const QByteArray& file) {
        static ca_context* context = open();
        if (!context) return;  // no sound system: silence is fine
        int rc = CA_ERROR_NOTFOUND;
        if (!file.isEmpty())
            rc = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.constData(), CA_PROP_MEDIA_ROLE, "event",
                                 nullptr);
        if (rc != CA_SUCCESS)
            rc = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_MEDIA_ROLE, "event", nullptr);
        // Neither could be played: a missing device is worth one line.
        if (rc != CA_SUCCESS && !AudioOutputAvailable()) TellNoAudioOutput();
    }

    static ca_context* open() {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS) return nullptr;
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "KTVR", CA_PROP_APPLICATION_ID, "ktvr", nullptr);
        if (ca_context_open(c) != CA_SUCCESS) {
            ca_context_destroy(c);
            return nullptr;
        }
        return c;
    }
};

SoundService* g_sound = nullptr;

}  // namespace

SoundService& sound() {
    static CanberraSound real;
    return g_sound ? *g_sound : real;
}

void setSound(SoundService* service) { g_sound = service; }

}  // namespace platform
