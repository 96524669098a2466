#include "keeper/screen/OwnScreen.h"

#include <algorithm>
#include <string>

namespace keeper::screen {
namespace {

using lockengine::screen::Box;
using lockengine::screen::Colour;
using lockengine::screen::kDesignHeight;
using lockengine::screen::kDesignWidth;
using lockengine::screen::ScreenItem;
using lockengine::screen::ScreenModel;

// The lock screen's colours.
constexpr Colour kLightGrey{0xE0, 0xE0, 0xE0}, kNavy{0x00, 0x00, 0x80}, kGreen{0x00, 0xC0, 0x00};
constexpr Colour kShades[] = {{0x00, 0x80, 0x80}, {0x00, 0x68, 0x68}, {0x00, 0x98, 0x98}, {0x80, 0x00, 0x00}};
// The bands' thickness in design pixels, as the lock screen has them.
constexpr int kTopBand = 49, kBottomBand = 65, kLeftBand = 42, kRightBand = 49;
// The field shows at most this many marks, whatever the length typed.
constexpr std::size_t kMostMarks = 24;

ScreenItem Words(Box box, const char* text, Colour colour, double points, bool bold) {
    ScreenItem words;
    words.box = box;
    words.text = text;
    words.foreground = colour;
    words.points = points;
    words.bold = bold;
    words.wrap = true;
    words.align = ScreenItem::Align::Centre;
    return words;
}

// A grey band along an edge, its words (the title, or none) navy and bold.
ScreenItem Band(ScreenItem::Edge edge, Box box, const char* text) {
    ScreenItem band = Words(box, text, kNavy, 24, true);
    band.edge = edge;
    band.filled = true;
    band.background = kLightGrey;
    band.wrap = false;
    return band;
}

// The background and the four bands, the title in the top one.
ScreenModel LockLook(Shade shade) {
    ScreenModel model;
    model.background = kShades[int(shade)];
    model.items.push_back(Band(ScreenItem::Edge::Top, Box{0, 0, kDesignWidth, kTopBand}, "Kestrovane System Lock"));
    model.items.push_back(
        Band(ScreenItem::Edge::Bottom, Box{0, kDesignHeight - kBottomBand, kDesignWidth, kBottomBand}, ""));
    const int sideHeight = kDesignHeight - kTopBand - kBottomBand;
    model.items.push_back(Band(ScreenItem::Edge::Left, Box{0, kTopBand, kLeftBand, sideHeight}, ""));
    model.items.push_back(
        Band(ScreenItem::Edge::Right, Box{kDesignWidth - kRightBand, kTopBand, kRightBand, sideHeight}, ""));
    return model;
}

}  // namespace

ScreenModel HeldScreen() {
    ScreenModel model = LockLook(Shade::Calm);
    // Where the lock screen says it is locked.
    model.items.push_back(Words(Box{192, 56, 409, 57}, kHeldWords, kGreen, 9.75, true));
    return model;
}

ScreenModel EntryScreen(Shade shade, std::size_t typed) {
    ScreenModel model = LockLook(shade);
    // Navy as the lock screen's hint, white on the red of a wrong password.
    const Colour words = shade == Shade::Wrong ? Colour{0xFF, 0xFF, 0xFF} : kNavy;
    model.items.push_back(Words(Box{192, 56, 409, 57}, kEntryWords, words, 14.25, true));
    ScreenItem label = Words(Box{208, 245, 148, 43}, "Password:", kGreen, 24, false);
    label.wrap = false;
    label.align = ScreenItem::Align::Right;
    model.items.push_back(label);
    ScreenItem field;
    field.kind = ScreenItem::Kind::Field;
    field.box = Box{360, 245, 180, 45};
    field.foreground = Colour{0x00, 0x00, 0x00};
    field.points = 20.25;
    // One mark a character, as a password box shows it.
    for (std::size_t i = 0; i < std::min(typed, kMostMarks); ++i) field.text += "\u25CF";
    model.items.push_back(field);
    return model;
}

}  // namespace keeper::screen
