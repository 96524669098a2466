#pragma once
// The audio output that speech and sounds share. The sound libraries write
// their own complaints to the terminal when there is no sound device (a
// dozen lines for every text spoken); the program keeps them quiet and says
// once, in one line, that nothing can be heard.
#include <cstddef>

namespace platform {

// Silences the ALSA library's messages for the whole process. Called once,
// at the program's start, before any sound is made.
void QuietSoundLibraries();

// Plays 16-bit mono samples at `rate` and waits until they are heard. False
// when no audio output could be opened (the one line has been written).
bool PlaySamples(const short* samples, std::size_t count, int rate);

// True when an audio output can be opened now.
bool AudioOutputAvailable();

// Writes "no audio output" to stderr, the first time only.
void TellNoAudioOutput();

}  // namespace platform
