#include "keeper/wayland/OutputBook.h"

namespace keeper::wayland {

bool OutputBook::add(std::uint32_t name) {
    // A name added again starts over, its earlier size and scale dropped.
    outputs_[name] = Output{};
    return locking_;
}

bool OutputBook::remove(std::uint32_t name) { return outputs_.erase(name) > 0; }

// Outputs known by now are returned; add() answers true for later ones, so none is missed.
std::vector<std::uint32_t> OutputBook::lock() {
    locking_ = true;
    std::vector<std::uint32_t> names;
    for (const auto& [name, output] : outputs_) names.push_back(name);
    return names;
}

void OutputBook::unlock() {
    locking_ = false;
    for (auto& [name, output] : outputs_) output.width = output.height = 0;
}

bool OutputBook::setScale(std::uint32_t name, std::int32_t scale) {
    const auto it = outputs_.find(name);
    if (it == outputs_.end()) return false;
    // A scale below 1 is none a buffer can have.
    if (scale < 1) scale = 1;
    const bool changed = it->second.scale != scale;
    it->second.scale = scale;
    // A scale of 0 sent to an output at 1 is raised to 1: no change, so false.
    return changed && it->second.configured();
}

bool OutputBook::configure(std::uint32_t name, std::uint32_t width, std::uint32_t height) {
    const auto it = outputs_.find(name);
    if (it == outputs_.end()) return false;
    it->second.width = width;
    it->second.height = height;
    return it->second.configured();
}

const OutputBook::Output* OutputBook::find(std::uint32_t name) const {
    const auto it = outputs_.find(name);
    return it == outputs_.end() ? nullptr : &it->second;
}

Placement OutputBook::placement(std::uint32_t name) const {
    const Output* o = find(name);
    if (!o) return Placement(0, 0, 1);
    return Placement(int(o->width), int(o->height), o->scale);
}

// True also when there are no outputs.
bool OutputBook::allConfigured() const {
    for (const auto& [name, output] : outputs_)
        if (!output.configured()) return false;
    return true;
}

}  // namespace keeper::wayland
