// The screen model as the program sends it to the Wayland keeper: written
// and read back the same, in the agreed text, and anything malformed or out
// of bounds refused whole.
#include <gtest/gtest.h>

#include <string>

#include "lockengine/screen/ScreenModel.h"

using namespace lockengine::screen;

namespace {

// Sets kind, box and text and leaves the rest at ScreenItem's defaults. The agreed text further
// down spells some of those out (no edge, left, FFFFFF on 000080, size 10), so a changed default
// breaks that test.
ScreenItem Item(ScreenItem::Kind kind, Box box, std::string text) {
    ScreenItem item;
    item.kind = kind;
    item.box = box;
    item.text = std::move(text);
    return item;
}

// Every kind, edge, alignment and flag, texts that need escaping, and the
// bounds themselves.
ScreenModel Everything() {
    ScreenModel model;
    model.background = {0x12, 0xAB, 0xEF};
    // Left sits at the lowest coordinate and width at the highest number a box may hold; -32769
    // and 32768 are refused further down. The text mixes a real line break, a backslash and
    // multi-byte UTF-8.
    ScreenItem a = Item(ScreenItem::Kind::Text, {-32768, 0, 32767, 24}, "Locked\nsince 10:02 \\ «überall»");
    a.edge = ScreenItem::Edge::Top;
    a.align = ScreenItem::Align::Centre;
    a.filled = a.bold = a.wrap = true;
    a.points = 12.75;
    ScreenItem b = Item(ScreenItem::Kind::Field, {300, 280, 200, 0}, "");
    b.edge = ScreenItem::Edge::Bottom;
    b.align = ScreenItem::Align::Right;
    b.enabled = false;
    // The smallest font size, with 200 on the next item as the largest; 0.5 and 200.5 are refused
    // below.
    b.points = 1;
    // Spaces at both ends must survive, so the reader may take one space as the separator after
    // the size and must keep the rest as text.
    ScreenItem c = Item(ScreenItem::Kind::Button, {0, 32767, 0, 32767}, " spaces  kept ");
    c.edge = ScreenItem::Edge::Left;
    c.foreground = {0, 0, 0};
    c.background = {0xFF, 0xFF, 0xFF};
    c.points = 200;
    // The string holds a backslash followed by the letter n, not a line break. Escaped, it becomes
    // two backslashes and n, so unescaping has to go from left to right: replacing backslash-n
    // first would find one inside the escaped pair.
    ScreenItem d = Item(ScreenItem::Kind::Text, {1, 2, 3, 4}, "\\n is not a line break here: \\\\n");
    d.edge = ScreenItem::Edge::Right;
    model.items = {a, b, c, d};
    return model;
}

}  // namespace

TEST(ScreenMessage, AModelReadsBackAsItWasWritten) {
    ScreenModel many;
    // Exactly as many items as a model may hold; one more is refused in the tests below.
    for (int i = 0; i < int(kMaxScreenItems); ++i)
        many.items.push_back(Item(ScreenItem::Kind::Button, {i, i, 9, 9}, "x"));
    // The empty model still gives a message, its background line alone, so an empty string can
    // stand for a refusal to write.
    for (const ScreenModel& model : {Everything(), ScreenModel{}, many}) {
        const std::string message = ScreenMessage(model);
        ASSERT_FALSE(message.empty());
        ScreenModel read;
        read.items.push_back(ScreenItem{});  // replaced, not added to
        ASSERT_TRUE(ScreenFromMessage(message, &read)) << message;
        EXPECT_EQ(read, model) << message;
        // A final line break, as a writer may put it, changes nothing.
        ASSERT_TRUE(ScreenFromMessage(message + "\n", &read));
        // Here `read` already held the model from the first reading, so items added instead of
        // replaced would show up as duplicates.
        EXPECT_EQ(read, model);
    }
}

// The text the program's side writes and reads too.
TEST(ScreenMessage, TheTextIsTheAgreedOne) {
    ScreenModel model;
    model.background = {0x00, 0x80, 0x80};
    // In memory the text is a, backslash, b, line break, c. Written, the backslash is doubled and
    // the break becomes backslash-n, which keeps the item on one line.
    ScreenItem caption = Item(ScreenItem::Kind::Text, {0, 10, 809, 30}, "a\\b\nc");
    caption.edge = ScreenItem::Edge::Top;
    caption.align = ScreenItem::Align::Centre;
    caption.bold = caption.wrap = true;
    caption.points = 10.5;
    ScreenItem field = Item(ScreenItem::Kind::Field, {-5, 280, 200, 24}, "");
    field.foreground = {0x0A, 0x0B, 0x0C};
    field.background = {0xFF, 0xFE, 0xFD};
    field.enabled = false;
    field.filled = true;
    model.items = {caption, field};
    // An item line holds kind, edge, alignment, flags, the box as left, top, width and height,
    // foreground, background, size and text, with one space between them. The empty text of the
    // second item therefore leaves a space at the end.
    EXPECT_EQ(ScreenMessage(model),
              "screen 008080\n"
              "item text top centre bw 0 10 809 30 FFFFFF 000080 10.5 a\\\\b\\nc\n"
              "item field none left fd -5 280 200 24 0A0B0C FFFEFD 10 ");
    ScreenModel read;
    // The reader accepts more spellings than the writer uses: lower-case hex, flags in another
    // order, and an exponent, 2e1 being 20.
    ASSERT_TRUE(ScreenFromMessage("screen 00ff7f\nitem button right right wdbf 1 2 3 4 abcdef ABCDEF 2e1 OK", &read));
    ASSERT_EQ(read.items.size(), 1u);
    const ScreenItem& button = read.items[0];
    EXPECT_EQ(read.background, (Colour{0x00, 0xFF, 0x7F})) << "hex in either case";
    EXPECT_EQ(button.kind, ScreenItem::Kind::Button);
    EXPECT_EQ(button.edge, ScreenItem::Edge::Right);
    EXPECT_EQ(button.align, ScreenItem::Align::Right);
    EXPECT_TRUE(button.wrap && button.bold && button.filled && !button.enabled) << "flags in any order";
    EXPECT_EQ(button.box, (Box{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(button.points, 20);
    EXPECT_EQ(button.text, "OK");
    // A dash stands for no flags at all; the field itself cannot be left out.
    ASSERT_TRUE(ScreenFromMessage("screen 000000\nitem text none left - 0 0 1 1 000000 000000 10", &read));
    EXPECT_EQ(read.items.at(0).text, "") << "no text: the line may end after the size";
}

TEST(ScreenMessage, AnythingMalformedIsRefusedWhole) {
    const std::string good = "item text none left - 0 0 10 10 FFFFFF 000000 10 hi";
    // The cases go from the background line through the item's fields to its text. "ff" repeats a
    // flag, and "centre" is an alignment but no edge. "nan" fails both a below-1 and an above-200
    // comparison, so a range check must reject it explicitly. The byte strings near the end are a
    // cut-off UTF-8 sequence, an overlong one and an encoded surrogate.
    const char* cases[] = {
        "",
        "screen",
        "screen ",
        "screen 12345",
        "screen 1234567",
        "screen 12345G",
        "screen  123456",
        "Screen 123456",
        "screen 123456\n",  // fine alone, see below: the cases after it are not
        "screen 123456\n\n",
        "screen 123456\nitem",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000",
        "screen 123456\nitem label none left - 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text centre left - 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none center - 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left x 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left ff 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left  0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left -f 0 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 0 0 -1 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 0 0 10 -1 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 32768 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - -32769 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 99999999999 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - +1 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 1.5 0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 0  0 10 10 FFFFFF 000000 10 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFF 000000 10 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 00000x 10 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 0.5 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 200.5 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 nan x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 inf x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10,5 x",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10 trailing \\",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10 \\t is no escape",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10 \xC3",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10 \xC0\xAF",
        "screen 123456\nitem text none left - 0 0 10 10 FFFFFF 000000 10 \xED\xA0\x80",
        "password secret",
        "lock",
    };
    for (const char* message : cases) {
        SCOPED_TRACE(message);
        // Starts from a full model, so that a reader which fills in its result before finding the
        // error is caught by the comparison below.
        ScreenModel model = Everything();
        const bool read = ScreenFromMessage(message, &model);
        if (std::string(message) == "screen 123456\n") {
            EXPECT_TRUE(read);
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(model, Everything()) << "untouched";
        // The same line after a good one spoils the whole message.
        if (std::string_view(message).substr(0, 14) == "screen 123456\n") {
            // The background line and its break are 14 characters, so substr(14) leaves just the
            // bad item line, placed here after a good one.
            const std::string spoilt = "screen 123456\n" + good + "\n" + std::string(message).substr(14);
            EXPECT_FALSE(ScreenFromMessage(spoilt, &model));
        }
    }
    // A NUL in the text, and more items than a model may hold.
    ScreenModel model;
    // The NUL is appended as a one-character string because a literal would end at it; the view
    // carries the length, so the reader sees it.
    EXPECT_FALSE(ScreenFromMessage(std::string_view("screen 000000\n" + good + std::string(1, '\0')), &model));
    std::string tooMany = "screen 000000";
    // `<=` makes one item more than the limit. Each item brings its own leading line break, which
    // is why the first line has none.
    for (std::size_t i = 0; i <= kMaxScreenItems; ++i) tooMany += "\n" + good;
    EXPECT_FALSE(ScreenFromMessage(tooMany, &model));
    // Longer than a message may be, however good its lines.
    std::string tooLong = "screen 000000\n" + good;
    // The padding is plain text of the last item and already as long as the limit, so the lines
    // before it push the message over.
    tooLong += std::string(kMaxScreenMessage, 'x');
    EXPECT_FALSE(ScreenFromMessage(tooLong, &model));
}

// The writer writes nothing the reader would refuse: no message at all.
TEST(ScreenMessage, AModelTheReaderWouldRefuseIsNotWritten) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. Each one breaks a
        // single rule in a model that is otherwise accepted.
        void (*spoil)(ScreenModel&);
    } cases[] = {
        {"too many items", [](ScreenModel& m) { m.items.resize(kMaxScreenItems + 1); }},
        {"a box beyond the bounds", [](ScreenModel& m) { m.items[0].box.left = 40000; }},
        {"a negative width", [](ScreenModel& m) { m.items[0].box.width = -1; }},
        {"a font too small", [](ScreenModel& m) { m.items[0].points = 0.5; }},
        {"a text that is no UTF-8", [](ScreenModel& m) { m.items[0].text = "\xFF"; }},
        {"too long a message", [](ScreenModel& m) { m.items[0].text.assign(kMaxScreenMessage, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the damage of one does not carry over and hide what the
        // next one tests.
        ScreenModel model = Everything();
        c.spoil(model);
        EXPECT_EQ(ScreenMessage(model), "");
    }
}
