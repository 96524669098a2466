// No password typed or stored stays in the program's memory once it has
// served: the process's own writable memory is searched for it, as UTF-16
// (the texts of Qt and of the program) and as UTF-8 (what is hashed), after a
// wrong entry has timed out, after an unlock and after a password change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/LockScreen.h"
#include "windows/password/PasswordDialog.h"
#include "services/settings/Password.h"
#include "services/settings/Secrets.h"

using namespace testing_support;

namespace {

// Reads every writable mapping of this process in chunks of `buffer`'s size,
// each chunk starting `overlap` bytes before the previous one ended so that
// nothing `overlap` bytes long is cut in two, and hands each to `look` with
// the address it was read from, until `look` returns true. The buffer is
// emptied afterwards, so what it held is not found by the next search.
template <typename Look>
bool searchWritableMemory(std::vector<unsigned char>& buffer, size_t overlap, Look look) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    bool found = false;
    char line[512];
    while (!found && maps && mem >= 0 && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w' || std::strstr(line, "[vvar]")) continue;
        for (unsigned long at = start; at < end && !found;) {
            const size_t want = std::min<size_t>(buffer.size(), end - at);
            const ssize_t got = ::pread(mem, buffer.data(), want, off_t(at));
            if (got <= 0) break;
            const size_t n = size_t(got);
            found = look(buffer.data(), n, at);
            at += n > overlap ? n - overlap : n;
        }
    }
    std::fill(buffer.begin(), buffer.end(), 0);
    if (maps) std::fclose(maps);
    if (mem >= 0) ::close(mem);
    return found;
}

// Whether any writable mapping of this process holds `text` as UTF-16 or as
// UTF-8.
bool memoryHoldsAs(const QString& text, bool utf16) {
    // The text is never put together here: its first character is kept apart
    // from the rest, so that the search cannot find its own pattern.
    const unsigned char first = static_cast<unsigned char>(text.at(0).toLatin1());
    const QString tail = text.mid(1);
    QByteArray rest =
        utf16 ? QByteArray(1, '\0') + QByteArray(reinterpret_cast<const char*>(tail.utf16()), tail.size() * 2)
              : tail.toUtf8();
    static std::vector<unsigned char> chunk(1 << 16);  // left out of the search
    const auto ownStart = reinterpret_cast<unsigned long>(chunk.data());
    const unsigned long ownEnd = ownStart + chunk.size();
    const size_t length = size_t(rest.size()) + 1;
    return searchWritableMemory(chunk, length - 1, [&](const unsigned char* data, size_t n, unsigned long at) {
        for (size_t i = 0; i + length <= n; ++i)
            if (data[i] == first && (at + i < ownStart || at + i >= ownEnd) &&
                std::memcmp(&data[i + 1], rest.constData(), size_t(rest.size())) == 0)
                return true;
        return false;
    });
}

// As UTF-16 (the texts of Qt and of the program) or as UTF-8 (what is hashed).
bool memoryHolds(const QString& text) { return memoryHoldsAs(text, true) || memoryHoldsAs(text, false); }

// Whether any writable mapping holds `text` spread out, one UTF-16 character
// at the start of each record of 4 to 40 bytes, as a list of edits (a text
// box's undo history) keeps it. The text's own copies are contiguous, which
// this never matches.
bool memoryHoldsSpreadOut(const QString& text) {
    constexpr size_t kLargestRecord = 40;
    const size_t reach = kLargestRecord * size_t(text.size());
    std::vector<unsigned char> chunk((1 << 16) + reach);
    auto low = [&](qsizetype k) { return static_cast<unsigned char>(text.at(k).unicode() & 0xFF); };
    auto high = [&](qsizetype k) { return static_cast<unsigned char>(text.at(k).unicode() >> 8); };
    return searchWritableMemory(chunk, reach, [&](const unsigned char* data, size_t n, unsigned long) {
        for (size_t i = 0; i + 1 < n; ++i) {
            if (data[i] != low(0) || data[i + 1] != high(0)) continue;
            for (size_t stride = 4; stride <= kLargestRecord; ++stride) {
                if (i + stride * size_t(text.size() - 1) + 1 >= n) break;
                bool all = true;
                for (qsizetype k = 1; k < text.size() && all; ++k) {
                    const size_t p = i + stride * size_t(k);
                    all = data[p] == low(k) && data[p + 1] == high(k);
                }
                if (all) return true;
            }
        }
        return false;
    });
}

class Secrets : public AppFixture {
protected:
    void SetUp() override {
#ifdef KTVR_SANITIZED
        // AddressSanitizer's shadow memory is terabytes of writable mapping,
        // and it keeps freed memory aside on purpose: the search means
        // nothing there.
        GTEST_SKIP() << "memory search skipped under the sanitizers";
#endif
        AppFixture::SetUp();
        writeSettings(QStringLiteral("[KTVR]\nXtimepass=3\n"));
        settings::StorePassword(kStored);
        main = std::make_unique<app::MainWindow>();
        main->load();
    }
    void TearDown() override {
        main.reset();
        AppFixture::TearDown();
    }
    // Literals live in read-only memory, which is not searched. (No "5" in
    // them: on the lock screen that key adds seconds.)
    const QString kStored = QStringLiteral("Wq8TzOldCanary7K");
    const QString kWrong = QStringLiteral("Wq8TzBadCanary7K");
    const QString kNew = QStringLiteral("Wq8TzNewCanary7K");
    std::unique_ptr<app::MainWindow> main;
};

TEST_F(Secrets, TheSearchFindsATextThatIsThere) {
    // A canary of this test's own: no other test has put it anywhere.
    const QString probe = QStringLiteral("Wq8TzProbeCanary");
    QString text(probe.constData(), probe.size());  // copies of its own, on the heap
    QByteArray bytes = probe.toUtf8();
    EXPECT_TRUE(memoryHoldsAs(probe, true));
    EXPECT_TRUE(memoryHoldsAs(probe, false));
    settings::WipeText(text);
    settings::WipeBytes(bytes);
    EXPECT_FALSE(memoryHolds(probe));
}

TEST_F(Secrets, NoTypedPasswordStaysAfterATimeOutOrTheUnlock) {
    bool wrongGoneAfterTimeOut = false;
    auto ran = whenModal([&](QWidget* modal) {
        auto* lock = qobject_cast<lock::LockScreen*>(modal);
        ASSERT_NE(lock, nullptr);
        QApplication::setActiveWindow(lock);
        clock.advance(10);  // the seconds allowed are shown
        pressEnter(*lock);
        clock.advance(1000);
        typeText(*lock, kWrong);
        clock.advance(1000);
        clock.advance(5000);  // the entry times out
        wrongGoneAfterTimeOut = !memoryHolds(kWrong);
        unlockWith(*lock, clock, kStored);
    });
    main->lockNowButton->click();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(wrongGoneAfterTimeOut);
    EXPECT_FALSE(desktop.hidden);
    EXPECT_FALSE(memoryHolds(kStored));
}

// The password box keeps an undo history of every character typed or taken
// away, even when it shows dots: it is found while the entry is open, and
// gone once the entry has timed out.
TEST_F(Secrets, TheBoxsUndoHistoryIsWipedWithTheBox) {
    // A canary of this test's own, typed with two characters more that are
    // then taken away again.
    const QString wrong = QStringLiteral("Wq8TzUndoCanary7K");
    bool heldWhileTyped = false;
    bool heldAfterTimeOut = true;
    auto ran = whenModal([&](QWidget* modal) {
        auto* lock = qobject_cast<lock::LockScreen*>(modal);
        ASSERT_NE(lock, nullptr);
        QApplication::setActiveWindow(lock);
        clock.advance(10);
        pressEnter(*lock);
        clock.advance(1000);
        typeText(*lock, wrong);
        typeText(*lock, QStringLiteral("xy"));
        pressKey(*lock, Qt::Key_Backspace);
        pressKey(*lock, Qt::Key_Backspace);
        heldWhileTyped = memoryHoldsSpreadOut(wrong);
        clock.advance(1000);
        clock.advance(5000);  // the entry times out
        heldAfterTimeOut = memoryHoldsSpreadOut(wrong);
        unlockWith(*lock, clock, kStored);
    });
    main->lockNowButton->click();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(heldWhileTyped);
    EXPECT_FALSE(heldAfterTimeOut);
    EXPECT_FALSE(memoryHoldsSpreadOut(kStored));
}

// A text that grows is moved to larger storage, and the storage it leaves is
// freed as it was, holding all the text but its last characters. The box's
// text never moves while a long password is typed, in the first entry or in
// one after a time-out.
TEST_F(Secrets, TheBoxKeepsAGrowingPasswordWhereItIs) {
    // 80 characters of this test's own, wiped when it ends.
    QString typed = QStringLiteral("Wq8TzLongCanary7K").repeated(5);
    std::vector<std::set<const QChar*>> storage(2);
    auto ran = whenModal([&](QWidget* modal) {
        auto* lock = qobject_cast<lock::LockScreen*>(modal);
        ASSERT_NE(lock, nullptr);
        QApplication::setActiveWindow(lock);
        clock.advance(10);
        for (auto& places : storage) {
            pressEnter(*lock);
            clock.advance(1000);
            for (QChar c : typed) {
                typeText(*lock, QString(c));
                places.insert(lock->passwordBox->text().constData());
            }
            clock.advance(1000);
            clock.advance(5000);  // the entry times out
        }
        unlockWith(*lock, clock, kStored);
    });
    main->lockNowButton->click();
    ASSERT_TRUE(*ran);
    for (const auto& places : storage) EXPECT_EQ(places.size(), 1u);
    settings::WipeText(typed);
}

TEST_F(Secrets, NoPasswordStaysAfterAPasswordChange) {
    auto ran = whenModal([&](QWidget* modal) {
        auto* window = qobject_cast<password::PasswordDialog*>(modal);
        ASSERT_NE(window, nullptr);
        window->oldPasswordBox->setText(kStored);
        window->newPasswordBox->setText(kNew);
        window->confirmBox->setText(kNew);
        window->saveButton->click();  // Save; the question is answered Yes
    });
    main->passwordButton->click();
    ASSERT_TRUE(*ran);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings::StoredPassword::read().matches(kNew));
    EXPECT_FALSE(memoryHolds(kStored));
    EXPECT_FALSE(memoryHolds(kNew));
}

}  // namespace
