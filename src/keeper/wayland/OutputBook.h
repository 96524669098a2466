#pragma once
// What the lock knows of each output, by the name the compositor's registry
// gave it: its scale and its lock surface's configured size. An output
// needs a lock surface as soon as the lock is asked for, or at once when it
// comes later; it is drawn once its surface is configured, and again when
// its scale changes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "keeper/screen/Placement.h"

namespace keeper::wayland {

using screen::Placement;

class OutputBook {
public:
    struct Output {
        std::int32_t scale = 1;
        std::uint32_t width = 0, height = 0;  // logical pixels, once configured
        bool configured() const { return width && height; }
    };

    // An output announced. True when it needs its lock surface now: the
    // lock has been asked for.
    bool add(std::uint32_t name);
    // An output gone. False when it was never known.
    bool remove(std::uint32_t name);
    // The lock is asked for: the outputs that need a lock surface now.
    std::vector<std::uint32_t> lock();
    bool locking() const { return locking_; }
    // The lock is over: its surfaces are gone, and a next lock's are
    // configured afresh.
    void unlock();
    // The output's scale. True when its surface must be drawn again.
    bool setScale(std::uint32_t name, std::int32_t scale);
    // Its lock surface's size. True when it can be drawn.
    bool configure(std::uint32_t name, std::uint32_t width, std::uint32_t height);

    const Output* find(std::uint32_t name) const;
    // Where the lock screen goes on a configured output.
    Placement placement(std::uint32_t name) const;
    // Every output known has a configured lock surface.
    bool allConfigured() const;
    std::size_t size() const { return outputs_.size(); }

private:
    std::map<std::uint32_t, Output> outputs_;
    bool locking_ = false;
};

}  // namespace keeper::wayland
