#pragma once
// What a lock surface shows, apart from how it is drawn: a background colour
// over the whole output and items (texts, entry fields, buttons) placed in
// the lock screen's own coordinates, a design of 809 x 609 pixels, as the
// X11 lock screen places its controls. Placement puts that design on one
// output as the X11 lock screen does on a monitor: kept at its size,
// centred, where the output holds it, and shrunk as a whole, fonts
// included, where it does not; then multiplied by the output's scale for
// its buffer. The keeper draws its own screen from a model today; a model
// sent by the program can take its place without any change to the drawing.
#include <cstdint>
#include <string>
#include <vector>

namespace keeper::wayland {

inline constexpr int kDesignWidth = 809;
inline constexpr int kDesignHeight = 609;

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

// A rectangle: in design pixels in a model, in buffer pixels once placed.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct ScreenItem {
    // Text: the words alone, over `background` where given (`filled`).
    // Field: a sunken white box with its text at the left.
    // Button: a raised grey box with its text in the middle.
    enum class Kind { Text, Field, Button };
    Kind kind = Kind::Text;
    Box box;
    std::string text;  // UTF-8
    Colour foreground{0xFF, 0xFF, 0xFF};
    Colour background{0x00, 0x00, 0x80};
    bool filled = false;  // a Text's background behind its words
    double points = 10;   // the font's size in the design
    bool bold = false;
};

struct ScreenModel {
    Colour background;
    std::vector<ScreenItem> items;
};

// The keeper's own password entry: its cover's shades, as on X11.
enum class Shade { Calm, Typing, TypingToo, Wrong };
ScreenModel KeeperScreen(Shade shade);

// The design on one output: its size in logical pixels (the lock surface's
// configured size) and its integer scale.
class Placement {
public:
    Placement(int logicalWidth, int logicalHeight, int outputScale);
    int outputScale() const { return outputScale_; }
    int bufferWidth() const { return width_ * outputScale_; }
    int bufferHeight() const { return height_ * outputScale_; }
    // 1 where the design fits the output; below 1 where it is shrunk to fit.
    double layoutScale() const { return layoutScale_; }
    // A design rectangle in buffer pixels.
    Box place(const Box& design) const;
    // A design font size in the buffer's points (at 96 pixels an inch).
    double points(double designPoints) const { return designPoints * layoutScale_ * outputScale_; }

private:
    int scaled(int designPixels) const;
    int width_, height_, outputScale_;
    double layoutScale_ = 1;
    int originX_ = 0, originY_ = 0;  // the design's top-left corner, logical pixels
};

}  // namespace keeper::wayland
