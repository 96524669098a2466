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
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LockDriver.h"
#include "program/MainWindow.h"
#include "windows/lockscreen/LockScreen.h"
#include "windows/password/PasswordDialog.h"
#include "services/settings/Password.h"
#include "services/settings/Secrets.h"
#include "core/Wipe.h"

using namespace testing_support;

namespace {

// The search's own memory: what it reads the process's memory into, and the
// bytes it looks for. It is one static block that every search leaves out,
// and a search makes no other copy of the text it looks for (no converted
// string, no temporary), so that it leaves nothing behind for a later search
// to find. A pattern built in a string and freed would be found: the
// allocator writes a random word of its own over the start of a freed block,
// and where that word's last byte is the text's first character (in about
// one process in 256), the first character and the tail held apart from it
// stand together in freed memory as the whole text.
struct SearchSpace {
    static constexpr size_t kLargestPattern = 2048;
    unsigned char chunk[(1 << 16) + kLargestPattern];
    unsigned char pattern[kLargestPattern];
    bool holds(unsigned long address) const {
        const auto start = reinterpret_cast<unsigned long>(this);
        return address >= start && address < start + sizeof *this;
    }
};
SearchSpace& searchSpace() {
    static SearchSpace space;
    return space;
}

// A writable mapping of this process: its addresses and its line of
// /proc/self/maps, which a failure shows.
struct Mapping {
    unsigned long start = 0, end = 0;
    std::string line;
};

// Every writable mapping, read at once before any is searched.
std::vector<Mapping> writableMappings() {
    std::vector<Mapping> mappings;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    char line[512];
    while (maps && std::fgets(line, sizeof line, maps)) {
        Mapping m;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &m.start, &m.end, perms) != 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w' || std::strstr(line, "[vvar]")) continue;
        line[std::strcspn(line, "\n")] = '\0';
        m.line = line;
        mappings.push_back(std::move(m));
    }
    if (maps) std::fclose(maps);
    return mappings;
}

testing::AssertionResult foundAt(const std::vector<Mapping>& mappings, unsigned long address) {
    char where[64];
    std::snprintf(where, sizeof where, "found at 0x%lx in ", address);
    for (const Mapping& m : mappings)
        if (address >= m.start && address < m.end) return testing::AssertionSuccess() << where << m.line;
    return testing::AssertionSuccess() << where << "no mapping";
}

// Reads every writable mapping of this process in chunks, each chunk
// starting `overlap` bytes before the previous one ended so that nothing
// `overlap` bytes long is cut in two, and hands each to `look` with the
// place to look from, until `look` returns where in the chunk it found what
// it looks for. Mappings that follow each other without a gap are read as
// one: a text may straddle two of them (locking one page of the heap in
// memory, as a secret's page is, splits the heap into several). What is
// found in the search's own space does not count. The space is emptied
// afterwards, so what it held is not found by the next search.
template <typename Look>
testing::AssertionResult searchWritableMemory(size_t overlap, Look look) {
    SearchSpace& space = searchSpace();
    const std::vector<Mapping> mappings = writableMappings();
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    testing::AssertionResult result = testing::AssertionFailure() << "not found";
    for (size_t first = 0; mem >= 0 && first < mappings.size() && !result;) {
        size_t last = first;
        while (last + 1 < mappings.size() && mappings[last + 1].start == mappings[last].end) ++last;
        const unsigned long end = mappings[last].end;
        for (unsigned long at = mappings[first].start; at < end && !result;) {
            const size_t want = std::min<size_t>(sizeof space.chunk, end - at);
            const ssize_t got = ::pread(mem, space.chunk, want, off_t(at));
            if (got <= 0) break;
            const size_t n = size_t(got);
            for (size_t from = 0; from < n;) {
                const size_t i = look(space.chunk, n, from);
                if (i >= n) break;
                if (!space.holds(at + i)) {
                    result = foundAt(mappings, at + i);
                    break;
                }
                from = i + 1;
            }
            at += n > overlap ? n - overlap : n;
        }
        first = last + 1;
    }
    core::Wipe(&space, sizeof space);
    if (mem >= 0) ::close(mem);
    return result;
}

enum class Encoding { Utf16, Utf8 };

// Whether any writable mapping of this process holds `text` in `encoding`,
// and where. The canaries searched for are ASCII: in UTF-8 a byte a
// character, in UTF-16 that byte and a zero.
testing::AssertionResult memoryHoldsAs(const QString& text, Encoding encoding) {
    SearchSpace& space = searchSpace();
    const size_t width = encoding == Encoding::Utf16 ? 2 : 1;
    const size_t length = size_t(text.size()) * width;
    if (text.isEmpty() || length > sizeof space.pattern) return testing::AssertionFailure() << "not a canary";
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text.at(k).unicode() > 0x7f) return testing::AssertionFailure() << "not an ASCII canary";
        space.pattern[size_t(k) * width] = static_cast<unsigned char>(text.at(k).unicode());
        if (width == 2) space.pattern[size_t(k) * 2 + 1] = 0;
    }
    // The first byte is compared apart from the rest, so that the text's
    // tail alone passes through the comparison's registers.
    const unsigned char first = space.pattern[0];
    return searchWritableMemory(length - 1, [&](const unsigned char* data, size_t n, size_t from) {
        for (size_t i = from; i + length <= n; ++i)
            if (data[i] == first && std::memcmp(&data[i + 1], &space.pattern[1], length - 1) == 0) return i;
        return n;
    });
}

// As UTF-16 (the texts of Qt and of the program) or as UTF-8 (what is hashed).
testing::AssertionResult memoryHolds(const QString& text) {
    testing::AssertionResult asUtf16 = memoryHoldsAs(text, Encoding::Utf16);
    return asUtf16 ? asUtf16 : memoryHoldsAs(text, Encoding::Utf8);
}

// Whether any writable mapping holds `text` spread out, one UTF-16 character
// at the start of each record of 4 to 40 bytes, as a list of edits (a text
// box's undo history) keeps it. The text's own copies are contiguous, which
// this never matches.
testing::AssertionResult memoryHoldsSpreadOut(const QString& text) {
    constexpr size_t kLargestRecord = 40;
    const size_t reach = kLargestRecord * size_t(text.size());
    if (reach >= SearchSpace::kLargestPattern) return testing::AssertionFailure() << "not a canary";
    auto low = [&](qsizetype k) { return static_cast<unsigned char>(text.at(k).unicode() & 0xFF); };
    auto high = [&](qsizetype k) { return static_cast<unsigned char>(text.at(k).unicode() >> 8); };
    return searchWritableMemory(reach, [&](const unsigned char* data, size_t n, size_t from) {
        for (size_t i = from; i + 1 < n; ++i) {
            if (data[i] != low(0) || data[i + 1] != high(0)) continue;
            for (size_t stride = 4; stride <= kLargestRecord; ++stride) {
                if (i + stride * size_t(text.size() - 1) + 1 >= n) break;
                bool all = true;
                for (qsizetype k = 1; k < text.size() && all; ++k) {
                    const size_t p = i + stride * size_t(k);
                    all = data[p] == low(k) && data[p + 1] == high(k);
                }
                if (all) return i;
            }
        }
        return n;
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
    // Its only copies: two on the heap, and what the conversion to UTF-8
    // passed through the vector registers and the stack.
    QString text(probe.constData(), probe.size());
    QByteArray bytes = probe.toUtf8();
    EXPECT_TRUE(memoryHoldsAs(probe, Encoding::Utf16));
    EXPECT_TRUE(memoryHoldsAs(probe, Encoding::Utf8));
    settings::WipeText(text);
    settings::WipeBytes(bytes);
    settings::WipeWorkingState();
    EXPECT_FALSE(memoryHolds(probe));
}

// A text that straddles two mappings is found: a flag of one page's own
// splits its mapping in two, as locking a page in memory does.
TEST_F(Secrets, TheSearchFindsATextAcrossTwoMappings) {
    const QString probe = QStringLiteral("Wq8TzSplitCanary");
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<unsigned char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::madvise(pages + page, page, MADV_DONTFORK), 0);
    const auto boundary = reinterpret_cast<unsigned long>(pages + page);
    bool split = false;
    for (const Mapping& m : writableMappings()) split = split || m.end == boundary;
    ASSERT_TRUE(split) << "the pages are still one mapping";
    // Half of the text in each page, as UTF-16.
    unsigned char* at = pages + page - size_t(probe.size());
    for (qsizetype k = 0; k < probe.size(); ++k) {
        at[2 * k] = static_cast<unsigned char>(probe.at(k).unicode());
        at[2 * k + 1] = 0;
    }
    EXPECT_TRUE(memoryHoldsAs(probe, Encoding::Utf16));
    core::Wipe(pages, 2 * page);
    EXPECT_FALSE(memoryHoldsAs(probe, Encoding::Utf16));
    ::munmap(pages, 2 * page);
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
