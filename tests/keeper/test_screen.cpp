// The Wayland lock screen's logic: which outputs get a lock surface and when
// one is drawn (again), where the lock screen's design lands on an output of
// a given size and scale, and what the drawing puts in the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "keeper/wayland/OutputBook.h"
#include "keeper/screen/OwnScreen.h"
#include "keeper/screen/Painter.h"
#include "keeper/screen/Placement.h"

using namespace keeper::screen;
using namespace keeper::wayland;

// Outputs known before the lock get their surfaces when it is asked for;
// one that comes later gets its own at once; one that goes is forgotten.
TEST(OutputBook, EveryOutputGetsALockSurfaceAsSoonAsTheLockIsAskedFor) {
    OutputBook book;
    EXPECT_FALSE(book.add(7)) << "not locking yet";
    EXPECT_FALSE(book.add(9));
    EXPECT_EQ(book.lock(), (std::vector<std::uint32_t>{7, 9}));
    EXPECT_TRUE(book.add(12)) << "an output added while locked is covered at once";
    EXPECT_FALSE(book.allConfigured());
    EXPECT_TRUE(book.configure(7, 1024, 768));
    EXPECT_TRUE(book.configure(9, 640, 480));
    EXPECT_FALSE(book.allConfigured()) << "the output added last has no configured surface yet";
    EXPECT_TRUE(book.remove(12));
    EXPECT_TRUE(book.allConfigured());
    EXPECT_FALSE(book.remove(12)) << "gone already";
    EXPECT_FALSE(book.configure(12, 800, 600)) << "a configure for an output gone draws nothing";
    EXPECT_EQ(book.size(), 2u);
}

// A scale is drawn with once the surface has a size; a change after that
// draws again, the same scale does not; the buffer follows it.
TEST(OutputBook, AScaleChangeRedrawsAConfiguredOutputOnly) {
    OutputBook book;
    book.add(1);
    book.lock();
    EXPECT_FALSE(book.setScale(1, 2)) << "nothing to draw before the configure";
    EXPECT_TRUE(book.configure(1, 640, 360));
    EXPECT_EQ(book.placement(1).bufferWidth(), 1280);
    EXPECT_EQ(book.placement(1).bufferHeight(), 720);
    EXPECT_FALSE(book.setScale(1, 2)) << "the same scale again";
    EXPECT_TRUE(book.setScale(1, 3));
    EXPECT_EQ(book.placement(1).bufferWidth(), 1920);
    EXPECT_TRUE(book.setScale(1, 0)) << "a scale below 1 counts as 1";
    EXPECT_EQ(book.placement(1).bufferWidth(), 640);
    EXPECT_FALSE(book.setScale(5, 2)) << "an unknown output";
    EXPECT_FALSE(book.configure(1, 0, 0)) << "a size of nothing is not drawn";
}

// The design (809 x 609) centred at its size where the output holds it,
// shrunk as a whole where it does not, and then times the output's scale.
TEST(Placement, TheDesignIsCentredShrunkToFitAndScaled) {
    struct Case {
        int width, height, scale;
        Box design, expected;
        int bufferWidth, bufferHeight;
    } cases[] = {
        {1024, 768, 1, {100, 200, 50, 20}, {207, 279, 50, 20}, 1024, 768},
        {1024, 768, 2, {100, 200, 50, 20}, {414, 558, 100, 40}, 2048, 1536},
        {809, 609, 1, {100, 200, 50, 20}, {100, 200, 50, 20}, 809, 609},
        // 1280x720 at scale 2: 640x360 logical pixels, the design at 360/609.
        {640, 360, 2, {100, 200, 50, 20}, {280, 236, 60, 24}, 1280, 720},
        {0, 0, 1, {100, 200, 50, 20}, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale);
        const Placement p(c.width, c.height, c.scale);
        EXPECT_EQ(p.place(c.design), c.expected);
        EXPECT_EQ(p.bufferWidth(), c.bufferWidth);
        EXPECT_EQ(p.bufferHeight(), c.bufferHeight);
    }
    EXPECT_DOUBLE_EQ(Placement(1920, 1080, 1).layoutScale(), 1.0);
    EXPECT_DOUBLE_EQ(Placement(1920, 1080, 1).points(10), 10.0);
    EXPECT_DOUBLE_EQ(Placement(1920, 1080, 2).points(10), 20.0) << "fonts follow the output's scale";
    EXPECT_NEAR(Placement(640, 360, 2).points(10), 10 * 360.0 / 609 * 2, 1e-9);
}

// Shrunk, neighbours stay neighbours and the whole design stays on the output.
TEST(Placement, AShrunkDesignKeepsNeighboursTogetherAndStaysOnTheOutput) {
    for (const auto& [w, h, s] : std::vector<std::tuple<int, int, int>>{{500, 400, 1}, {333, 777, 3}, {800, 200, 2}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << "@" << s);
        const Placement p(w, h, s);
        const Box left = p.place({0, 0, 333, 10}), right = p.place({333, 0, 476, 10});
        EXPECT_EQ(left.left + left.width, right.left);
        const Box whole = p.place({0, 0, kDesignWidth, kDesignHeight});
        EXPECT_GE(whole.left, 0);
        EXPECT_GE(whole.top, 0);
        EXPECT_LE(whole.left + whole.width, p.bufferWidth());
        EXPECT_LE(whole.top + whole.height, p.bufferHeight());
    }
}

namespace {

// A drawn buffer, XRGB as the compositor reads it.
struct Image {
    explicit Image(const Placement& p) : width(p.bufferWidth()), pixels(std::size_t(width) * p.bufferHeight()) {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x] & 0xFFFFFF; }
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
    // The columns of row `y` of colour `rgb`: from the first to the last.
    int span(int y, std::uint32_t rgb) const {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (at(x, y) == rgb) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }
    int width;
    std::vector<std::uint32_t> pixels;
};

constexpr std::uint32_t kTeal = 0x008080, kRed = 0x800000, kNavy = 0x000080, kWhite = 0xFFFFFF, kBlack = 0x000000,
                        kLightGrey = 0xE0E0E0;

}  // namespace

// The keeper's own screens wear the lock screen's look: its background in
// the entry's shade, its grey bands with the title, and (for the entry) a
// field with one mark a character typed; held for a program on its way, no
// field asks for a password.
TEST(Painter, TheKeepersScreensAreTheLockScreensLook) {
    const Placement p(1024, 768, 1);
    struct Case {
        const char* name;
        ScreenModel model;
        std::uint32_t background;
        bool field;
        bool marks;
    } cases[] = {
        {"held", HeldScreen(), kTeal, false, false},
        {"entry, nothing typed", EntryScreen(Shade::Calm, 0), kTeal, true, false},
        {"entry, typing", EntryScreen(Shade::Typing, 3), 0x006868, true, true},
        {"entry, typing on", EntryScreen(Shade::TypingToo, 4), 0x009898, true, true},
        {"entry, wrong", EntryScreen(Shade::Wrong, 0), kRed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(p);
        Paint(image.data(), image.width * 4, c.model, p);
        // The background between the bands, and the bands along every edge.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{150, 520}, {870, 520}, {512, 690}})
            EXPECT_EQ(image.at(x, y), c.background) << x << "," << y;
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{2, 2}, {1021, 2}, {2, 400}, {1021, 400}, {512, 760}})
            EXPECT_EQ(image.at(x, y), kLightGrey) << x << "," << y;
        // The title, navy, in the middle of the top band.
        EXPECT_GT(image.span(24, kNavy), 150);
        // The field, where the lock screen has its password box.
        const Box field = p.place(Box{360, 245, 180, 45});
        const int middle = field.top + field.height / 2;
        EXPECT_EQ(image.span(middle, kWhite) > 150, c.field);
        EXPECT_EQ(image.span(middle, kBlack) > 0, c.marks);
    }
}

// An output at scale 2 gets the same picture at twice the pixels: the text
// too, not a text of scale 1 in a buffer twice the size.
TEST(Painter, TextFollowsTheOutputsScale) {
    const Placement one(1024, 768, 1), two(1024, 768, 2);
    Image a(one), b(two);
    Paint(a.data(), a.width * 4, HeldScreen(), one);
    Paint(b.data(), b.width * 4, HeldScreen(), two);
    const int widthA = a.span(24, kNavy);
    const int widthB = b.span(48, kNavy);
    ASSERT_GT(widthA, 0);
    EXPECT_NEAR(double(widthB) / widthA, 2.0, 0.15);
    EXPECT_EQ(b.at(300, 1040), kTeal);
}

// Items held to an edge stretch along it: their distance from that edge and
// their thickness follow the design's scale, their length the output's.
TEST(Placement, ItemsHeldToAnEdgeStretchAlongIt) {
    using Edge = ScreenItem::Edge;
    struct Case {
        int width, height, scale;
        Edge edge;
        Box design, expected;
    } cases[] = {
        {1024, 768, 1, Edge::None, {100, 200, 50, 20}, {207, 279, 50, 20}},
        {1024, 768, 1, Edge::Top, {0, 10, 809, 30}, {0, 10, 1024, 30}},
        {1024, 768, 1, Edge::Bottom, {0, 579, 809, 30}, {0, 738, 1024, 30}},
        {1024, 768, 1, Edge::Bottom, {0, 500, 809, 30}, {0, 659, 1024, 30}},
        {1024, 768, 1, Edge::Left, {10, 50, 100, 509}, {10, 50, 100, 668}},
        {1024, 768, 1, Edge::Right, {699, 50, 100, 509}, {914, 50, 100, 668}},
        // Shrunk to 360/609 and at scale 2.
        {640, 360, 2, Edge::Top, {0, 10, 809, 30}, {0, 12, 1280, 36}},
        {640, 360, 2, Edge::Bottom, {0, 579, 809, 30}, {0, 684, 1280, 36}},
        {640, 360, 2, Edge::Left, {10, 50, 100, 509}, {12, 60, 118, 600}},
        {640, 360, 2, Edge::Right, {699, 50, 100, 509}, {1150, 60, 118, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale << " edge " << int(c.edge));
        ScreenItem item;
        item.edge = c.edge;
        item.box = c.design;
        EXPECT_EQ(Placement(c.width, c.height, c.scale).place(item), c.expected);
    }
}

// A click's buffer pixel goes back to the design point drawn there; outside
// the design there is none.
TEST(Placement, ABufferPixelGoesBackToItsDesignPoint) {
    struct Case {
        int width, height, scale;
        int tolerance;  // design pixels: a shrunk design has fewer pixels than points
    } cases[] = {{1024, 768, 1, 0}, {809, 609, 1, 0}, {1024, 768, 2, 0}, {640, 360, 2, 2}, {500, 400, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale);
        const Placement p(c.width, c.height, c.scale);
        for (int x = 0; x < kDesignWidth; x += 37)
            for (int y = 0; y < kDesignHeight; y += 29) {
                const Box at = p.place(Box{x, y, 1, 1});
                int dx = -1, dy = -1;
                ASSERT_TRUE(p.designPoint(at.left, at.top, &dx, &dy)) << x << "," << y;
                EXPECT_LE(std::abs(dx - x), c.tolerance) << x << "," << y;
                EXPECT_LE(std::abs(dy - y), c.tolerance) << x << "," << y;
            }
        const Box whole = p.place(Box{0, 0, kDesignWidth, kDesignHeight});
        int dx = 0, dy = 0;
        EXPECT_TRUE(p.designPoint(whole.left, whole.top, &dx, &dy));
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        EXPECT_TRUE(p.designPoint(whole.left + whole.width - 1, whole.top + whole.height - 1, &dx, &dy));
        EXPECT_GE(dx, kDesignWidth - 1 - c.tolerance);
        EXPECT_LT(dx, kDesignWidth);
        EXPECT_LT(dy, kDesignHeight);
        // Just outside the design, and outside the buffer.
        for (const auto& [bx, by] : std::vector<std::pair<int, int>>{{whole.left - 1, whole.top},
                                                                     {whole.left, whole.top - 1},
                                                                     {whole.left + whole.width, whole.top},
                                                                     {whole.left, whole.top + whole.height},
                                                                     {-1, -1},
                                                                     {p.bufferWidth(), 0}}) {
            SCOPED_TRACE(testing::Message() << bx << "," << by);
            // A design that fills the output along one side has no outside there.
            const bool insideBuffer = bx >= 0 && by >= 0 && bx < p.bufferWidth() && by < p.bufferHeight();
            if (!insideBuffer || bx < whole.left || by < whole.top || bx >= whole.left + whole.width ||
                by >= whole.top + whole.height) {
                EXPECT_FALSE(p.designPoint(bx, by, &dx, &dy));
            }
        }
    }
    int dx = 0, dy = 0;
    EXPECT_FALSE(Placement(0, 0, 1).designPoint(0, 0, &dx, &dy)) << "an output of no size";
}

namespace {

// The columns and rows in `box` where the text's darkest pixels are.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
    std::uint32_t darkest = 0xFFFFFF;
};
Ink InkIn(const Image& image, const Box& box) {
    Ink ink;
    for (int y = box.top + 2; y < box.top + box.height - 2; ++y)
        for (int x = box.left + 2; x < box.left + box.width - 2; ++x) {
            const std::uint32_t c = image.at(x, y);
            if (c == kWhite) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (x > ink.right) ink.right = x;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            if ((c & 0xFF) < (ink.darkest & 0xFF)) ink.darkest = c;
        }
    return ink;
}

}  // namespace

// A field's text at the left, in the middle or at the right of its box;
// black while enabled, grey when disabled; a long text wraps within the box.
TEST(Painter, AFieldsTextIsAlignedGreyedAndWrappedAsTheModelSays) {
    const Placement p(1024, 768, 1);
    ScreenItem field;
    field.kind = ScreenItem::Kind::Field;
    field.box = {100, 100, 400, 120};
    field.text = "Wayland";
    field.foreground = {0, 0, 0};
    field.points = 12;
    const Box box = p.place(field.box);
    const auto draw = [&](const ScreenItem& item) {
        ScreenModel model;
        model.items = {item};
        Image image(p);
        Paint(image.data(), image.width * 4, model, p);
        return InkIn(image, box);
    };
    struct Case {
        ScreenItem::Align align;
        bool enabled;
    } cases[] = {{ScreenItem::Align::Left, true},
                 {ScreenItem::Align::Centre, true},
                 {ScreenItem::Align::Right, true},
                 {ScreenItem::Align::Left, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.align) << (c.enabled ? " enabled" : " disabled"));
        ScreenItem item = field;
        item.align = c.align;
        item.enabled = c.enabled;
        const Ink ink = draw(item);
        ASSERT_GE(ink.left, 0) << "no text drawn";
        const int middle = (ink.left + ink.right) / 2, boxMiddle = box.left + box.width / 2;
        switch (c.align) {
            case ScreenItem::Align::Left: EXPECT_LT(ink.left - box.left, 12); break;
            case ScreenItem::Align::Centre: EXPECT_NEAR(middle, boxMiddle, 3); break;
            case ScreenItem::Align::Right: EXPECT_LT(box.left + box.width - 1 - ink.right, 12); break;
        }
        EXPECT_EQ(ink.darkest, c.enabled ? 0x000000u : 0x808080u);
    }
    // A button's text is in the middle whatever the alignment says.
    ScreenItem button = field;
    button.kind = ScreenItem::Kind::Button;
    button.align = ScreenItem::Align::Right;
    {
        ScreenModel model;
        model.items = {button};
        Image image(p);
        Paint(image.data(), image.width * 4, model, p);
        int left = -1, right = -1;
        for (int x = box.left + 2; x < box.left + box.width - 2; ++x)
            if (image.at(x, box.top + box.height / 2) != 0xC0C0C0 ||
                image.at(x, box.top + box.height / 2 - 3) != 0xC0C0C0) {
                if (left < 0) left = x;
                right = x;
            }
        ASSERT_GE(left, 0);
        EXPECT_NEAR((left + right) / 2, box.left + box.width / 2, 6);
    }
    // A filled text fills its whole box; with no words it is a plain rectangle.
    for (const char* text : {"", "OK"}) {
        SCOPED_TRACE(text);
        ScreenItem face;
        face.box = {100, 100, 400, 120};
        face.background = {0xEF, 0xEF, 0xEF};
        face.filled = true;
        face.text = text;
        ScreenModel model;
        model.background = {0x00, 0x80, 0x80};
        model.items = {face};
        Image image(p);
        Paint(image.data(), image.width * 4, model, p);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{box.left, box.top},
                                                                   {box.left + box.width - 1, box.top + box.height - 1},
                                                                   {box.left + 5, box.top + 60}})
            EXPECT_EQ(image.at(x, y), 0xEFEFEFu) << x << "," << y;
        EXPECT_EQ(image.at(box.left - 1, box.top), kTeal);
        EXPECT_EQ(image.at(box.left + box.width, box.top + box.height), kTeal);
    }
    // Wrapped: the lines stay within the box, and there are several.
    ScreenItem wrapped = field;
    wrapped.text = "a rather long line of words that cannot fit on one line of this box";
    const Ink one = draw(field);
    wrapped.wrap = true;
    const Ink many = draw(wrapped);
    ASSERT_GE(many.left, 0);
    EXPECT_LE(many.right, box.left + box.width - 1);
    EXPECT_GT(many.bottom - many.top, 2 * (one.bottom - one.top)) << "more than two lines' height";
}
