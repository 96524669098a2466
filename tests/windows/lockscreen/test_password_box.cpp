// The lock's password box takes typed keys only: whatever the session holds
// (the clipboard, a drag, an input method) never gets into it, and it holds a
// bounded text whatever is typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <functional>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/PasswordBox.h"
#include "windows/lockscreen/LockScreen.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using namespace testing_support;
using lock::LockScreen;
using lock::PasswordBox;

namespace {

const QString kStored = QStringLiteral("tulip");

// A way text from outside the keyboard could reach a text box.
struct Route {
    const char* name;
    std::function<void(QLineEdit&)> attempt;
};

void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

void sendKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&target, &release);
}

void dropText(QLineEdit& box) {
    QMimeData data;
    data.setText(kStored);
    const QPointF at(box.width() / 2.0, box.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
}

void commitFromInputMethod(QLineEdit& box) {
    QInputMethodEvent compose(kStored, {});  // shown while composed
    QApplication::sendEvent(&box, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(kStored);
    QApplication::sendEvent(&box, &commit);
}

const Route kRoutes[] = {
    {"CtrlV", [](QLineEdit& b) { sendKey(b, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); }},
    {"ShiftInsert", [](QLineEdit& b) { sendKey(b, Qt::Key_Insert, Qt::ShiftModifier); }},
    {"Drop", dropText},
    {"InputMethod", commitFromInputMethod},
};

class LockBox : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        settings::StorePassword(kStored);
        QApplication::clipboard()->setText(kStored);
    }
    void TearDown() override {
        QApplication::clipboard()->clear();
        AppFixture::TearDown();
    }
    // A lock screen with its entry open and the box holding the keyboard.
    std::unique_ptr<LockScreen> lockWithEntryOpen() {
        settings::WriteSetting(settings::Xtimepass, QStringLiteral("30"));
        auto screen = std::make_unique<LockScreen>(main.get());
        EXPECT_TRUE(screen->start());
        screen->show();
        QApplication::setActiveWindow(screen.get());
        clock.advance(10);
        pressEnter(*screen);
        clock.advance(1000);
        EXPECT_TRUE(screen->passwordBox->hasFocus());
        return screen;
    }
    std::unique_ptr<app::MainWindow> main = std::make_unique<app::MainWindow>();
};

class OutsideText : public LockBox, public ::testing::WithParamInterface<Route> {};

// The password on the clipboard, offered by each route while the entry is
// open: the box keeps what was typed, and the lock stays. The same route
// fills a plain text box, so it is live here.
TEST_P(OutsideText, NeverReachesTheBoxAndDoesNotUnlock) {
    QLineEdit plain;
    plain.resize(200, 30);
    GetParam().attempt(plain);
    ASSERT_EQ(plain.text(), kStored) << "the route does not fill a plain box";

    auto s = lockWithEntryOpen();
    typeText(*s, QStringLiteral("ab"));
    GetParam().attempt(*s->passwordBox);
    EXPECT_EQ(s->passwordBox->text(), QStringLiteral("ab"));
    clock.advance(1000);
    EXPECT_TRUE(s->isLocked);
    EXPECT_FALSE(s->activateButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Routes, OutsideText, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockBox, NoInputMethodAndNoMenuOnTheBox) {
    auto s = lockWithEntryOpen();
    EXPECT_FALSE(s->passwordBox->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(s->passwordBox->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_TRUE(s->passwordBox->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_FALSE(s->passwordBox->acceptDrops());

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), s->passwordBox->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(s->passwordBox, &menu);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The box holds one character more than the longest password that can be
// stored: a longer entry is refused as typed, never cut down to a match.
TEST_F(LockBox, HoldsABoundedTextAndALongerEntryNeverMatches) {
    const QString longest = QStringLiteral("Tulip9").repeated(50).left(settings::kMaxPasswordLength);
    settings::StorePassword(longest);
    struct Case {
        const char* name;
        QString typed;
        bool opens;
    };
    const Case cases[] = {
        {"the longest password", longest, true},
        {"one more", longest + QStringLiteral("x"), false},
        {"a flood after it", longest + QStringLiteral("x").repeated(2000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = lockWithEntryOpen();
        typeText(*s, c.typed);
        EXPECT_EQ(s->passwordBox->text().size(), std::min<qsizetype>(c.typed.size(), PasswordBox::kLongest));
        clock.advance(1000);
        EXPECT_EQ(!s->isLocked, c.opens);
    }
}

// A full box drops printable keys but still takes Backspace, and a selection
// typed over.
TEST_F(LockBox, AFullBoxStillEdits) {
    auto s = lockWithEntryOpen();
    typeText(*s, QStringLiteral("y").repeated(PasswordBox::kLongest + 10));
    ASSERT_EQ(s->passwordBox->text().size(), PasswordBox::kLongest);
    pressKey(*s, Qt::Key_Backspace);
    EXPECT_EQ(s->passwordBox->text().size(), PasswordBox::kLongest - 1);
    s->passwordBox->selectAll();
    typeText(*s, kStored);
    EXPECT_EQ(s->passwordBox->text(), kStored);
    clock.advance(1000);
    EXPECT_FALSE(s->isLocked);
}

// What a wipe has to write over grows by a few entries a key, however long
// the text already is, and not at all for keys the full box drops.
TEST_F(LockBox, EachKeyAddsTheSameToWhatTheWipeWritesOver) {
    PasswordBox box;
    box.show();
    QApplication::setActiveWindow(&box);
    box.setFocus();
    auto typeOne = [&box] { sendKey(box, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")); };
    for (int i = 0; i < 10; ++i) typeOne();
    const qsizetype early = box.historyEntries();
    for (int i = 10; i < PasswordBox::kLongest - 10; ++i) typeOne();
    const qsizetype before = box.historyEntries();
    for (int i = 0; i < 10; ++i) typeOne();
    EXPECT_EQ(box.historyEntries() - before, early);  // ten keys at the end cost what the first ten did
    EXPECT_EQ(box.text().size(), PasswordBox::kLongest);
    const qsizetype full = box.historyEntries();
    for (int i = 0; i < 1000; ++i) typeOne();
    EXPECT_EQ(box.historyEntries(), full);
    EXPECT_EQ(box.text().size(), PasswordBox::kLongest);
}

}  // namespace
