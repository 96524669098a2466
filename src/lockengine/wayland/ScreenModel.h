/*
 * Declares the keeper::wayland screen model, its design size and message limit, and the two
 * functions that turn a model into a message and back. The types are plain values that own their
 * strings and items, so copies are independent and == compares member by member.
 */
#pragma once
// (placeholder until the keeper's branch lands; replaced by its version)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keeper::wayland {

inline constexpr int kDesignWidth = 809;
inline constexpr int kDesignHeight = 609;

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
struct ScreenItem {
    // The order of these enumerators is part of the message code: ScreenMessage uses their values
    // as indexes into its word tables.
    enum class Kind { Text, Field, Button };
    enum class Edge { None, Top, Bottom, Left, Right };
    enum class Align { Left, Centre, Right };
    Kind kind = Kind::Text;
    Edge edge = Edge::None;
    Box box;
    std::string text;
    Colour foreground{0xFF, 0xFF, 0xFF};
    Colour background{0x00, 0x00, 0x80};
    bool filled = false;
    double points = 10;
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
    bool enabled = true;
    bool operator==(const ScreenItem&) const = default;
};
struct ScreenModel {
    Colour background;
    std::vector<ScreenItem> items;
    bool operator==(const ScreenModel&) const = default;
};

// Counted in bytes over the whole message; ScreenMessage returns an empty string above it.
inline constexpr std::size_t kMaxScreenMessage = 16384;
std::string ScreenMessage(const ScreenModel& model);
bool ScreenFromMessage(std::string_view message, ScreenModel* model);

}  // namespace keeper::wayland
