/*
 * Plays ok.wav from the program's folder if sound effects are checked; PlaySoundFile itself does
 * not consult that option.
 */
#include "app/SoundCue.h"

#include "platform/ProgramFolder.h"
#include "platform/Sound.h"
#include "options/OptionsState.h"

namespace app {

void PlaySoundFile(const QString& path) { platform::sound().playFileAsync(path); }

void SoundCue() {
    if (options::SoundEffectsChecked()) PlaySoundFile(platform::programFile(QStringLiteral("ok.wav")));
}

}  // namespace app
