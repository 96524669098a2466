#pragma once
// What a Wayland lock surface shows, apart from how it is drawn: a background
// colour over the whole output and items (texts, entry fields, buttons)
// placed in the lock screen's own coordinates, a design of 809 x 609 pixels,
// as the X11 lock screen places its controls. The program's lock screen
// describes itself this way and sends the description to the keeper, which
// holds the session lock and draws it on every output; the keeper's own
// password entry is such a model too. Plain C++: the program and the keeper
// share it.
//
// A model travels as one text message (one SOCK_SEQPACKET packet):
//   screen RRGGBB
//   item KIND EDGE ALIGN FLAGS LEFT TOP WIDTH HEIGHT FG BG POINTS TEXT
//   ...
// KIND text|field|button; EDGE none|top|bottom|left|right; ALIGN
// left|centre|right; FLAGS the letters f (filled), b (bold), w (wrap) and d
// (disabled), or "-" for none; colours RRGGBB in hex; POINTS a decimal
// number with '.' whatever the locale; TEXT the rest of the line, UTF-8, with
// a backslash written "\\" and a line break "\n".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lockengine::screen {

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
    // Text: the words alone, or over its whole box filled with `background`
    // (`filled`): with no words, a plain rectangle.
    // Field: a sunken white box with its text in it.
    // Button: a raised grey box with its text in the middle.
    enum class Kind { Text, Field, Button };
    enum class Edge { None, Top, Bottom, Left, Right };
    enum class Align { Left, Centre, Right };
    Kind kind = Kind::Text;
    Box box;
    std::string text;  // UTF-8
    Colour foreground{0xFF, 0xFF, 0xFF};
    Colour background{0x00, 0x00, 0x80};
    bool filled = false;  // a Text's box filled with its background
    double points = 10;   // the font's size in the design
    bool bold = false;
    // None: placed as the design is (centred, shrunk to fit). Top/Bottom: a
    // band across the output's whole width, its distance from that edge and
    // its thickness scaled as the design is; Left/Right: a band whose
    // distance from that side and width are scaled, running from its design
    // top (measured from the output's top) to its design bottom (measured
    // from the output's bottom).
    Edge edge = Edge::None;
    Align align = Align::Left;  // the text's place in its box (Button: always centred)
    bool wrap = false;          // the text wraps at the box's width (word wrap)
    bool enabled = true;        // a disabled field or button is drawn greyed
    bool operator==(const ScreenItem&) const = default;
};

struct ScreenModel {
    Colour background;
    std::vector<ScreenItem> items;
    bool operator==(const ScreenModel&) const = default;
};

// A message is one packet: a model that would not fit is not sent.
inline constexpr std::size_t kMaxScreenMessage = 16384;
// What a model may hold once read: no more items, boxes within these bounds,
// font sizes within these.
inline constexpr std::size_t kMaxScreenItems = 64;
inline constexpr int kMinCoordinate = -32768, kMaxCoordinate = 32767;
inline constexpr double kMinPoints = 1, kMaxPoints = 200;

// The model as a "screen ..." message; empty when it would exceed
// kMaxScreenMessage, or holds what the reader would refuse.
std::string ScreenMessage(const ScreenModel& model);
// Reads a "screen ..." message into `model`. False (and `model` untouched)
// for another message or one malformed in any way.
bool ScreenFromMessage(std::string_view message, ScreenModel* model);

}  // namespace lockengine::screen
