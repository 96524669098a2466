// The Wayland lock screen's logic: which outputs get a lock surface and when
// one is drawn (again), where the lock screen's design lands on an output of
// a given size and scale, and what the drawing puts in the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "keeper/wayland/OutputBook.h"
#include "keeper/wayland/Painter.h"
#include "keeper/wayland/ScreenModel.h"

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

constexpr std::uint32_t kTeal = 0x008080, kRed = 0x800000, kNavy = 0x000080, kWhite = 0xFFFFFF;

}  // namespace

TEST(Painter, TheKeepersScreenIsItsCoverWithItsLineOfText) {
    const Placement p(1024, 768, 1);
    struct Case {
        Shade shade;
        std::uint32_t cover;
    } cases[] = {{Shade::Calm, kTeal}, {Shade::Typing, 0x006868}, {Shade::TypingToo, 0x009898}, {Shade::Wrong, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shade));
        Image image(p);
        Paint(image.data(), image.width * 4, KeeperScreen(c.shade), p);
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {512, 300}})
            EXPECT_EQ(image.at(x, y), c.cover) << x << "," << y;
        // The text, white on navy, in the middle.
        const Box line = p.place(KeeperScreen(c.shade).items.at(0).box);
        const int middle = line.top + line.height / 2;
        EXPECT_GT(image.span(middle, kNavy), 200);
        bool white = false;
        for (int y = line.top; y < line.top + line.height && !white; ++y) white = image.span(y, kWhite) > 0;
        EXPECT_TRUE(white);
    }
}

// An output at scale 2 gets the same picture at twice the pixels: the text
// too, not a text of scale 1 in a buffer twice the size.
TEST(Painter, TextFollowsTheOutputsScale) {
    const Placement one(1024, 768, 1), two(1024, 768, 2);
    Image a(one), b(two);
    Paint(a.data(), a.width * 4, KeeperScreen(Shade::Calm), one);
    Paint(b.data(), b.width * 4, KeeperScreen(Shade::Calm), two);
    const Box lineA = one.place(KeeperScreen(Shade::Calm).items[0].box);
    const Box lineB = two.place(KeeperScreen(Shade::Calm).items[0].box);
    const int widthA = a.span(lineA.top + lineA.height / 2, kNavy);
    const int widthB = b.span(lineB.top + lineB.height / 2, kNavy);
    ASSERT_GT(widthA, 0);
    EXPECT_NEAR(double(widthB) / widthA, 2.0, 0.15);
    EXPECT_EQ(b.at(2047, 1535), kTeal);
}
