#include "windows/common/SoundCue.h"

#include "services/settings/ProgramFolder.h"
#include "services/desktop/Sound.h"
#include "windows/options/OptionsState.h"

namespace app {

void PlaySoundFile(const QString& path) { platform::sound().playFileAsync(path); }

void SoundCue() {
    if (options::SoundEffectsChecked()) PlaySoundFile(platform::programFile(QStringLiteral("ok.wav")));
}

}  // namespace app
