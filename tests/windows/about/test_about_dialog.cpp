// The About box: its closing paths and the status line, the link, reading a
// registry value as text, and finding and starting the system information
// program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QAction>

#include "AppFixture.h"
#include "windows/about/AboutDialog.h"
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "services/guard/Steps.h"
#include "services/desktop/Registry.h"

using namespace testing_support;
using about::AboutDialog;
using platform::HKEY_LOCAL_MACHINE;

namespace {

const QString kInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

class About : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeSettings(QStringLiteral("[KTVR]\nXchk3=True\n"));
        main = std::make_unique<app::MainWindow>();
        main->load();
        sound.played.clear();
    }
    void TearDown() override {
        main.reset();
        AppFixture::TearDown();
    }
    // Opens the About box with `open`, runs `inside` in it, and returns what
    // the status line said while it was up.
    QString withAboutBox(const std::function<void()>& open, const std::function<void(AboutDialog*)>& inside) {
        QString status;
        auto ran = whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<AboutDialog*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), main.get());
            status = main->statusLine->text();
            inside(box);
        });
        open();
        EXPECT_TRUE(*ran);
        return status;
    }
    std::unique_ptr<app::MainWindow> main;
};

TEST_F(About, EveryWayOfClosingLeavesIdleButOnlyTheButtonGivesTheCue) {
    struct Way {
        const char* name;
        std::function<void(AboutDialog*)> close;
        int cues;
    };
    const Way ways[] = {
        {"OK", [](AboutDialog* b) { b->cmdOK->click(); }, 1},
        {"Enter", [](AboutDialog* b) { QTest::keyClick(b, Qt::Key_Return); }, 1},
        {"Escape", [](AboutDialog* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1},
        {"CloseBox", [](AboutDialog* b) { b->close(); }, 0},
    };
    const std::function<void()> opens[] = {[&] { main->aboutButton->click(); }, [&] { main->aboutAction->trigger(); },
                                           [&] { main->trayAboutItem->trigger(); }};
    for (const auto& open : opens)
        for (const Way& way : ways) {
            sound.played.clear();
            bool closed = false;
            const QString during = withAboutBox(open, [&](AboutDialog* box) {
                sound.played.clear();
                way.close(box);
                closed = !box->isVisible();
            });
            EXPECT_EQ(during, QStringLiteral("Launching 'About' Screen...")) << way.name;
            EXPECT_TRUE(closed) << way.name;
            EXPECT_EQ(sound.played.size(), way.cues) << way.name;
            EXPECT_EQ(main->statusLine->text(), QStringLiteral("Idle...")) << way.name;
        }
}

TEST_F(About, ShowsEditionVersionBuildAndTheWebSite) {
    AboutDialog box(main.get());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About KTVR"));
    EXPECT_EQ(box.Label4->text(), QStringLiteral("Standard Edition"));
    EXPECT_EQ(box.Label3->text(), QStringLiteral("1.1"));
    EXPECT_EQ(box.Label5->text(), QStringLiteral("Build #1200"));
    EXPECT_EQ(box.Label1->text(), app::WebSiteAddress());
    EXPECT_TRUE(app::WebSiteAddress().startsWith(QStringLiteral("https://")));
}

TEST_F(About, TheLinkAsksFirstAndOpensTheSiteOnOk) {
    AboutDialog box(main.get());
    box.show();
    auto clickLink = [&] { QTest::mouseClick(box.Label1, Qt::LeftButton, {}, box.Label1->rect().center()); };
    boxes.answer(platform::AnswerCancel);
    clickLink();
    EXPECT_TRUE(shell.opened.isEmpty());
    clickLink();  // unanswered: OK
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].prompt,
              QStringLiteral("You must be connected to the Internet in order to view this site. Choose 'OK' to open "
                             "your default browser to the web site."));
    EXPECT_EQ(boxes.shown[0].style, platform::OkCancel);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    EXPECT_EQ(shell.documents(), QStringList{app::WebSiteAddress()});
    EXPECT_TRUE(sound.played.isEmpty());
}

struct ValueCase {
    const char* name;
    quint32 type;
    QByteArray data;
    bool read;
    QByteArray text;  // what the caller's "kept" text becomes
};
class GetKeyValue : public About, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(GetKeyValue, ReadsTheValueAsText) {
    registry.set(kInfoKey, QStringLiteral("PATH"), GetParam().type, GetParam().data);
    QString value = QStringLiteral("kept");
    EXPECT_EQ(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value), GetParam().read);
    EXPECT_EQ(value, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(registry.closed.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetKeyValue,
    ::testing::Values(
        ValueCase{"StringWithClosingZero", platform::REG_SZ, QByteArray("/usr/bin/hardinfo\0", 18), true,
                  "/usr/bin/hardinfo"},
        ValueCase{"StringWithoutClosingZero", platform::REG_SZ, QByteArray("/usr/bin/hardinfo"), true,
                  "/usr/bin/hardinfo"},
        ValueCase{"OnlyTheLastZeroGoes", platform::REG_SZ, QByteArray("ab\0\0", 4), true, QByteArray("ab\0", 3)},
        ValueCase{"Number", platform::REG_DWORD, QByteArray("\xEF\xCD\xAB\x00", 4), true, "&hABCDEF"},
        ValueCase{"NumberSmallBytes", platform::REG_DWORD, QByteArray("\x04\x03\x02\x01", 4), true, "&h1234"},
        ValueCase{"OtherTypeKeepsTheText", platform::REG_EXPAND_SZ, QByteArray("%SystemRoot%\0", 13), true, "kept"},
        ValueCase{"LongerThanTheBuffer", platform::REG_SZ, QByteArray(1025, 'x'), false, ""},
        ValueCase{"FillsTheBuffer", platform::REG_SZ, QByteArray(1023, 'x') + '\0', true, QByteArray(1023, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(About, GetKeyValueFailsOnAMissingKeyOrValueAndStillClosesTheKey) {
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(registry.closed, (QList<platform::HKEY>{0}));  // the key that never opened
    registry.set(kInfoKey, QStringLiteral("OTHER"), platform::REG_SZ, "x");
    value = QStringLiteral("kept");
    EXPECT_FALSE(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value));
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(About, AZeroLengthValueIsAnErrorOfTheCallersStep) {
    registry.set(kInfoKey, QStringLiteral("PATH"), platform::REG_SZ, QByteArray());
    QString value;
    const auto error =
        guard::Try([&] { AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Number, 5);
}

TEST_F(About, StartSysInfoTriesThePathThenTheFolderThenSaysItIsUnavailable) {
    QTemporaryDir tools;
    QFile exe(tools.filePath(QStringLiteral("MSINFO32.EXE")));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    QTemporaryDir empty;
    struct Case {
        const char* name;
        std::function<void()> registryHolds;
        bool startSucceeds;
        QString started;  // empty: nothing started
        bool secondEntryRead;
        bool unavailable;
    };
    const QByteArray path("/opt/tools/hardinfo\0", 20);
    const Case cases[] = {
        {"Path", [&] { registry.set(kInfoKey, "PATH", platform::REG_SZ, path); }, true,
         QStringLiteral("/opt/tools/hardinfo"), false, false},
        {"PathThatFailsToStart", [&] { registry.set(kInfoKey, "PATH", platform::REG_SZ, path); }, false,
         QStringLiteral("/opt/tools/hardinfo"), false, true},
        {"PathOfAnotherType", [&] { registry.set(kInfoKey, "PATH", platform::REG_EXPAND_SZ, path); }, false, QString(),
         false, true},
        {"EmptyPathValue", [&] { registry.set(kInfoKey, "PATH", platform::REG_SZ, QByteArray()); }, true, QString(),
         false, true},
        {"Folder", [&] { registry.set(kLocationKey, "MSINFO", platform::REG_SZ, tools.path().toLocal8Bit()); }, true,
         tools.path() + QStringLiteral("/MSINFO32.EXE"), true, false},
        {"FolderWithoutTheProgram",
         [&] { registry.set(kLocationKey, "MSINFO", platform::REG_SZ, empty.path().toLocal8Bit()); }, true, QString(),
         true, true},
        {"Neither", [] {}, true, QString(), true, true},
    };
    for (const Case& c : cases) {
        registry.keys.clear();
        registry.opened.clear();
        shell.started.clear();
        boxes.shown.clear();
        c.registryHolds();
        shell.startSucceeds = c.startSucceeds;
        AboutDialog box(main.get());
        box.StartSysInfo();
        EXPECT_EQ(shell.started.isEmpty() ? QString() : shell.started.first(), c.started) << c.name;
        EXPECT_EQ(registry.opened.contains(kLocationKey), c.secondEntryRead) << c.name;
        if (c.unavailable) {
            ASSERT_EQ(boxes.shown.size(), 1) << c.name;
            EXPECT_EQ(boxes.shown[0].prompt, kUnavailable);
            EXPECT_EQ(boxes.shown[0].style, platform::OkOnly);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("ktvr"));
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty()) << c.name;
        }
    }
}

TEST_F(About, SystemInfoButtonGivesTheCueAndStartsTheProgram) {
    registry.set(kInfoKey, QStringLiteral("PATH"), platform::REG_SZ, QByteArray("/usr/bin/kinfocenter\0", 21));
    AboutDialog box(main.get());
    box.cmdSysInfo->click();
    EXPECT_EQ(sound.played.size(), 1);
    EXPECT_EQ(shell.started, QStringList{QStringLiteral("/usr/bin/kinfocenter")});
}

// The desktop's own answer: the first system information program on the PATH.
TEST(DesktopRegistry, AnswersTheProgramEntryFromThePath) {
    QTemporaryDir bin;
    auto install = [&](const char* name) {
        QFile f(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    QString value;
    EXPECT_FALSE(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value));
    install("xfce4-taskmanager");
    install("kinfocenter");
    EXPECT_TRUE(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kInfoKey, QStringLiteral("PATH"), value));
    EXPECT_EQ(value, bin.filePath(QStringLiteral("kinfocenter")));
    EXPECT_FALSE(AboutDialog::GetKeyValue(HKEY_LOCAL_MACHINE, kLocationKey, QStringLiteral("MSINFO"), value));
    qputenv("PATH", savedPath);
}

}  // namespace
