#pragma once
// Event sounds: a wave file played without waiting for it to end.
#include <QString>

namespace platform {

class SoundService {
public:
    virtual ~SoundService() = default;
    // Starts the file and returns at once. A missing or unplayable file plays
    // the desktop's alert sound instead; no sound device is not an error.
    virtual void playFileAsync(const QString& path) = 0;
};

SoundService& sound();
void setSound(SoundService* service);  // nullptr restores the real one

}  // namespace platform
