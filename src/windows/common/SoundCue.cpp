/*
 * Hands wave files to the sound service; the option gates only the cue, and PlaySoundFile called
 * directly ignores it.
 */
#include "windows/common/SoundCue.h"

#include "services/desktop/Sound.h"
#include "services/settings/Options.h"
#include "services/settings/ProgramFolder.h"

namespace app {

void PlaySoundFile(const QString& path) { platform::sound().playFileAsync(path); }

void SoundCue() {
    if (settings::options().soundEffects) PlaySoundFile(platform::programFile(QStringLiteral("ok.wav")));
}

}  // namespace app
