#pragma once
// The sound cue of the program's commands.
#include <QString>

namespace app {

// Starts the wave file and returns at once.
void PlaySoundFile(const QString& path);

// Plays ok.wav from the program's folder when Sound Effects is on in the
// running options, saved or not. Commands that give the cue call this first.
void SoundCue();

}  // namespace app
