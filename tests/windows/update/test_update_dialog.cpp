// The update window against a small web server inside the test: the version
// comparison, fetches that fail (error answers, a server that never answers,
// bodies without end, redirects), the download location, Cancel at the notice,
// a second check, the sound cue, the progress bar and the opening commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

#include "LoadedMainFixture.h"
#include "program/MainWindow.h"
#include "services/desktop/OpenDocument.h"
#include "services/guard/Steps.h"
#include "windows/options/OptionsDialog.h"
#include "services/runtime/Timer.h"
#include "services/network/UrlFetch.h"
#include "services/settings/Options.h"
#include "windows/update/UpdateDialog.h"

using namespace testing_support;
using update::UpdateDialog;

namespace {

const QString kUpdatePath = QStringLiteral("/products/ktvr/update.txt");
const QString kLocationPath = QStringLiteral("/products/ktvr/location.txt");
const QByteArray kDownload = "https://ktvr.example.org/download/ktvr-1.2.tar.gz";
const QString kNotice = QStringLiteral("Please note you must be connected to the Internet to use this feature.");
const QString kUpToDate = QStringLiteral("You have the most up to date version available.");
const QString kNewVersion =
    QStringLiteral("There is a new version available. It is recommended you download and install the update.");
const QString kNotAWebAddress =
    QStringLiteral("The download address the web site gave is not a web address, so it was not opened.");
constexpr int kDeadlineMs = 500;

// A plain HTTP server on the loopback that answers each path as the test
// says; a path it has no answer for gets 404.
class LocalServer : public QObject {
public:
    struct Answer {
        enum Kind { Whole, Silent, Endless, WithoutLength };
        int status = 200;
        QByteArray body = {};
        Kind kind = Whole;
        QByteArray headers = {};  // extra header lines; "{port}" becomes the server's port
    };

    LocalServer() {
        listening = server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    void stop() { server.close(); }

    bool listening = false;
    QMap<QString, Answer> answers;
    QStringList requests;  // paths, in order
    int connections = 0;
    std::function<void(const QString& path)> onRequest;

private:
    void read(QTcpSocket* s) {
        if (answered.contains(s)) return;
        QByteArray& head = heads[s];
        head += s->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) return;
        answered.insert(s, true);
        const QString path = QString::fromLatin1(head.left(head.indexOf("\r\n")).split(' ').value(1));
        requests << path;
        if (onRequest) onRequest(path);
        const Answer a = answers.value(path, Answer{404, "Not here", Answer::Whole, {}});
        if (a.kind == Answer::Silent) return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Other") +
                           "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        if (a.kind == Answer::Whole) reply += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        reply += QByteArray(a.headers).replace("{port}", QByteArray::number(port())) + "\r\n";
        s->write(reply);
        if (a.kind == Answer::Endless) {
            // More as soon as the last lot is gone, until the client hangs up.
            auto more = [s] {
                if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
                    s->write(QByteArray(65536, '9'));
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            return;
        }
        s->write(a.body);
        s->disconnectFromHost();
    }

    QTcpServer server;
    QMap<QTcpSocket*, QByteArray> heads;
    QMap<QTcpSocket*, bool> answered;
};

// The program's own fetch with a short deadline, sent to the local server in
// place of the maker's web site: the same paths, over plain http.
class LocalSite : public platform::UrlFetchService {
public:
    explicit LocalSite(LocalServer& server) : server_(server) {}
    platform::FetchResult fetch(const QUrl& url) override {
        asked << url.toString();
        const QUrl site(app::WebSiteAddress());
        if (url.scheme() != site.scheme() || url.host() != site.host()) return {false, {}, QStringLiteral("elsewhere")};
        QUrl local = url;
        local.setScheme(QStringLiteral("http"));
        local.setHost(QStringLiteral("127.0.0.1"));
        local.setPort(server_.port());
        return network_.fetch(local);
    }
    QStringList asked;

private:
    LocalServer& server_;
    platform::NetworkFetch network_{platform::FetchRules{{QStringLiteral("http")}, kDeadlineMs, 4096, 5}};
};

class UpdateWindow : public LoadedMainFixture {
protected:
    void SetUp() override {
        LoadedMainFixture::SetUp();
        ASSERT_TRUE(server.listening);
        platform::setUrlFetch(&site);
        // The test build keeps the placeholder web site; the fetches go to
        // the local server all the same.
        app::setWebSiteConfigured(true);
    }
    void TearDown() override {
        window.reset();
        platform::setUrlFetch(nullptr);
        app::setWebSiteConfigured(std::nullopt);
        LoadedMainFixture::TearDown();
    }
    void publish(const QByteArray& version, const QByteArray& location = kDownload) {
        server.answers[kUpdatePath] = {200, version};
        server.answers[kLocationPath] = {200, location};
    }
    // The window as an opening command shows it, without waiting in it.
    UpdateDialog& open() {
        window = std::make_unique<UpdateDialog>(main.get());
        window->show();
        return *window;
    }
    // Check, answering the notice with `answer`.
    void check(int answer = platform::AnswerOk) {
        boxes.answer(answer);
        window->checkButton->click();
    }
    // Check, then the tick of check timer a second later that does the check.
    void checkAndWait() {
        check();
        clock.advance(1000);
    }
    void soundEffects(bool on) { settings::options().soundEffects = on; }
    bool downloadShown() const { return window->downloadButton->isVisibleTo(window.get()); }
    bool barShown() const { return window->progressBar->isVisibleTo(window.get()); }

    LocalServer server;
    LocalSite site{server};
    std::unique_ptr<UpdateDialog> window;
};

// The published version against the installed 1.1.
struct VersionCase {
    const char* name;
    QByteArray published;
    QString message;
    bool download;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class UpdateVersions : public UpdateWindow, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdateVersions, MessageAndDownloadFollowTheTextThenTheValue) {
    const VersionCase& c = GetParam();
    publish(c.published);
    open();
    checkAndWait();
    EXPECT_EQ(window->installedVersion->text(), QStringLiteral("1.1"));
    // As published, without the blanks and line ends around it.
    EXPECT_EQ(window->availableVersion->text(), QString::fromLatin1(c.published).trimmed());
    EXPECT_EQ(window->resultMessage->text(), c.message);
    EXPECT_EQ(downloadShown(), c.download);
    EXPECT_EQ(window->downloadLocation(), QString::fromLatin1(kDownload));
    EXPECT_EQ(boxes.prompts(), QStringList{kNotice});
    EXPECT_TRUE(shell.opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateVersions,
    ::testing::Values(VersionCase{"SameText", "1.1", kUpToDate, false}, VersionCase{"Higher", "1.2", kNewVersion, true},
                      VersionCase{"SameValueOtherText", "1.10", "", false},
                      VersionCase{"SameWithALineEnd", "1.1\n", kUpToDate, false},
                      VersionCase{"SameWithBlanksAndCrLfAround", " \t1.1 \r\n\r\n", kUpToDate, false},
                      VersionCase{"HigherWithALineEnd", "1.2\r\n", kNewVersion, true},
                      VersionCase{"Lower", "1.0", "", false},
                      VersionCase{"HigherWithBlanksInside", " 1 .\t2", kNewVersion, true},
                      VersionCase{"HigherWholeNumber", "2", kNewVersion, true},
                      VersionCase{"NotANumber", "v9.9", "", false}, VersionCase{"Empty", "", "", false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(UpdateVersionValue, LeadingDecimalNumberWithBlanksAnywhereIgnored) {
    const QList<QPair<QString, double>> cases = {
        {"1.1", 1.1},   {"1.10", 1.1}, {"1.2\r", 1.2}, {"1.2\r\n", 1.2}, {" 1 . 2 \n", 1.2}, {"1\t0", 10},
        {"1.2.3", 1.2}, {"12abc", 12}, {".5", 0.5},    {"7.", 7},        {"-1.5", -1.5},     {"", 0},
        {"abc", 0},     {".", 0},      {"-", 0},       {"1,5", 1},       {"+3", 3}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(UpdateDialog::VersionValue(text), value) << text.toStdString();
}

TEST_F(UpdateWindow, FilesComeOverHttpsFromTheWebSiteLocationFirst) {
    publish("1.2");
    open();
    checkAndWait();
    EXPECT_EQ(site.asked, (QStringList{app::WebSiteAddress() + kLocationPath, app::WebSiteAddress() + kUpdatePath}));
    EXPECT_TRUE(site.asked[0].startsWith(QStringLiteral("https://")));
}

TEST_F(UpdateWindow, CheckRunsInStagesAndTheBarHidesASecondAfter) {
    publish("1.2");
    open();
    QStringList seen;  // the bar as each file is asked for
    server.onRequest = [&](const QString& path) {
        seen << path + QStringLiteral(" ") + (barShown() ? QString::number(window->progressBar->value()) : "hidden");
    };
    EXPECT_FALSE(barShown());
    check();
    // The location is fetched inside Check, before the bar shows; the update
    // file only at the check timer's tick.
    EXPECT_EQ(seen, QStringList{kLocationPath + " hidden"});
    EXPECT_TRUE(barShown());
    EXPECT_EQ(window->progressBar->value(), 0);
    clock.advance(999);
    EXPECT_EQ(seen.size(), 1);
    clock.advance(1);
    EXPECT_EQ(seen, (QStringList{kLocationPath + " hidden", kUpdatePath + " 25"}));
    EXPECT_TRUE(barShown());
    EXPECT_EQ(window->progressBar->value(), 100);
    clock.advance(1000);
    EXPECT_FALSE(barShown());
    // Once per Check: more time fetches nothing more.
    clock.advance(5000);
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(window->resultMessage->text(), kNewVersion);
}

// Answers for the update file that must never become a version. The body
// says 1.2, so a body taken for a version would show the new-version message.
struct FailCase {
    const char* name;
    LocalServer::Answer answer;
    const char* reason;  // part of the failure's description
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class UpdateFailedFetch : public UpdateWindow, public ::testing::WithParamInterface<FailCase> {};

TEST_P(UpdateFailedFetch, LeavesTheVersionAndMessageEmptyAndTellsNothing) {
    publish("1.2");
    server.answers[kUpdatePath] = GetParam().answer;
    open();
    check();
    QElapsedTimer took;
    took.start();
    clock.advance(1000);
    EXPECT_LT(took.elapsed(), 3 * kDeadlineMs);
    EXPECT_EQ(guard::Err().Source, QStringLiteral("UpdateFetch"));
    EXPECT_TRUE(guard::Err().Description.contains(QString::fromLatin1(GetParam().reason)))
        << guard::Err().Description.toStdString();
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_TRUE(window->resultMessage->text().isEmpty());
    EXPECT_FALSE(downloadShown());
    EXPECT_EQ(window->progressBar->value(), 100);
    EXPECT_EQ(boxes.prompts(), QStringList{kNotice});
    // The check is over: more time fetches nothing more.
    const QStringList asked = site.asked;
    clock.advance(1000);
    EXPECT_FALSE(barShown());
    EXPECT_EQ(site.asked, asked);
}

using A = LocalServer::Answer;
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFailedFetch,
    ::testing::Values(
        FailCase{"NotFound", A{404, "1.2", A::Whole, {}}, "404"},
        FailCase{"ServerError", A{500, "1.2", A::Whole, {}}, "500"},
        FailCase{"NeverAnswers", A{200, "1.2", A::Silent, {}}, "No answer"},
        FailCase{"EndlessBody", A{200, "", A::Endless, {}}, "longer"},
        FailCase{"HugeBodyWithoutLength", A{200, "1.2" + QByteArray(100000, ' '), A::WithoutLength, {}}, "longer"},
        FailCase{"HugeBodyWithLength", A{200, "1.2" + QByteArray(100000, ' '), A::Whole, {}}, "longer"},
        FailCase{"RedirectWithoutEnd", A{302, "", A::Whole, "Location: /products/ktvr/update.txt\r\n"}, ""}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateWindow, ABodyOfExactlyTheCapIsTaken) {
    publish("1.2" + QByteArray(4093, ' '));
    open();
    checkAndWait();
    EXPECT_EQ(window->resultMessage->text(), kNewVersion);
}

TEST_F(UpdateWindow, ARedirectWithinTheSchemeIsFollowed) {
    publish("1.2");
    server.answers[kUpdatePath] = {301, "", A::Whole, "Location: /products/ktvr/moved.txt\r\n"};
    server.answers[QStringLiteral("/products/ktvr/moved.txt")] = {200, "1.2"};
    open();
    checkAndWait();
    EXPECT_EQ(window->availableVersion->text(), QStringLiteral("1.2"));
    EXPECT_EQ(window->resultMessage->text(), kNewVersion);
}

// A chain of redirects, each to the next address on the same site: up to
// five are followed, one more fails the fetch as any failed fetch does.
TEST_F(UpdateWindow, RedirectChainsOfUpToFiveAreFollowed) {
    for (int hops = 1; hops <= 6; ++hops) {
        publish("1.2");
        QString from = kUpdatePath;
        for (int i = 1; i <= hops; ++i) {
            const QString to = QStringLiteral("/chain%1/hop%2.txt").arg(hops).arg(i);
            server.answers[from] = {i % 2 ? 302 : 301, "", A::Whole, "Location: " + to.toLatin1() + "\r\n"};
            from = to;
        }
        server.answers[from] = {200, "1.2"};
        server.requests.clear();
        open();
        checkAndWait();
        // Each address asked for once: the location, the update file, the hops.
        EXPECT_EQ(server.requests.size(), 2 + std::min(hops, 5)) << hops;
        if (hops <= 5) {
            EXPECT_EQ(window->availableVersion->text(), QStringLiteral("1.2")) << hops;
            EXPECT_EQ(window->resultMessage->text(), kNewVersion) << hops;
        } else {
            EXPECT_TRUE(window->availableVersion->text().isEmpty());
            EXPECT_EQ(guard::Err().Source, QStringLiteral("UpdateFetch"));
            EXPECT_TRUE(guard::Err().Description.contains(QStringLiteral("redirects")));
        }
    }
}

TEST_F(UpdateWindow, ARedirectToAnotherSchemeIsNotFollowed) {
    publish("1.2");
    server.answers[kUpdatePath] = {302, "", A::Whole,
                                   "Location: https://127.0.0.1:{port}/products/ktvr/update.txt\r\n"};
    open();
    checkAndWait();
    EXPECT_EQ(server.connections, 2);  // the location and the update file; the redirect went nowhere
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_TRUE(window->resultMessage->text().isEmpty());
}

TEST_F(UpdateWindow, TheProgramsOwnFetchTakesHttpsOnly) {
    server.answers[kUpdatePath] = {200, "1.2"};
    platform::setUrlFetch(nullptr);
    const platform::FetchResult result =
        platform::urlFetch().fetch(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(kUpdatePath)));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(server.connections, 0);
}

TEST_F(UpdateWindow, WithoutAConnectionBothLabelsStayEmptyAndNothingIsTold) {
    publish("1.2");
    server.stop();
    open();
    checkAndWait();
    EXPECT_TRUE(window->downloadLocation().isEmpty());
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_TRUE(window->resultMessage->text().isEmpty());
    EXPECT_FALSE(downloadShown());
    EXPECT_EQ(window->progressBar->value(), 100);
    EXPECT_EQ(boxes.prompts(), QStringList{kNotice});
    clock.advance(1000);
    EXPECT_FALSE(barShown());
}

TEST_F(UpdateWindow, WhileAFetchWaitsTheWindowRepaintsButDoesNotClose) {
    publish("1.2");
    server.answers[kUpdatePath] = {200, "1.2", A::Silent};
    open();
    check();
    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    } spy;
    window->resultMessage->installEventFilter(&spy);
    // Real time, inside the fetch's wait.
    bool ran = false, closed = true;
    QTimer meanwhile;
    meanwhile.setSingleShot(true);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        ran = true;
        window->resultMessage->setText(QStringLiteral("waiting"));  // painted at the loop's next turn
        closed = window->close();
    });
    meanwhile.start(kDeadlineMs / 5);
    clock.advance(1000);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(spy.painted);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->progressBar->value(), 100);
    // Once the fetch is over the window closes as usual.
    window->closeButton->click();
    EXPECT_FALSE(window->isVisible());
}

// The location the web site gives, with 1.2 published.
struct LocationCase {
    const char* name;
    QByteArray location;
    QString opened;  // empty: nothing is opened and the user is told
};
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class UpdateLocations : public UpdateWindow, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(UpdateLocations, OnlyAWebAddressIsOpened) {
    const LocationCase& c = GetParam();
    soundEffects(true);
    publish("1.2", c.location);
    open();
    checkAndWait();
    ASSERT_TRUE(downloadShown());
    boxes.shown.clear();
    sound.played.clear();
    window->downloadButton->click();
    EXPECT_EQ(sound.played.size(), 1);
    EXPECT_EQ(window->downloadLocation(), QString::fromLatin1(c.location).trimmed());
    if (c.opened.isEmpty()) {
        EXPECT_TRUE(shell.opened.isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, kNotAWebAddress);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
        EXPECT_EQ(boxes.shown[0].style, platform::OkOnly | platform::IconWarning);
    } else {
        EXPECT_EQ(shell.documents(), QStringList{c.opened});
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateLocations,
    ::testing::Values(LocationCase{"Https", kDownload, QString::fromLatin1(kDownload)},
                      LocationCase{"HttpTrimmed", " \thttp://mirror.example.net/ktvr-1.2.zip\r\n",
                                   "http://mirror.example.net/ktvr-1.2.zip"},
                      LocationCase{"LocalFile", "file:///etc/passwd", ""},
                      LocationCase{"Program", "/usr/bin/xterm", ""}, LocationCase{"Script", "javascript:alert(1)", ""},
                      LocationCase{"NoHost", "https:///etc/passwd", ""},
                      LocationCase{"TwoLines", "https://ktvr.example.org/a\nfile:///etc/passwd", ""},
                      LocationCase{"BlankInside", "https://ktvr.example.org/a b", ""},
                      LocationCase{"OptionLike", "--help", ""}, LocationCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateWindow, CancelAtTheNoticeClosesTheWindowAndFetchesNothing) {
    publish("1.2");
    open();
    check(platform::AnswerCancel);
    EXPECT_EQ(boxes.prompts(), QStringList{kNotice});
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("KTVR Alert"));
    EXPECT_EQ(boxes.shown[0].style, platform::OkCancel | platform::IconWarning);
    EXPECT_FALSE(window->isVisible());
    clock.advance(3000);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(site.asked.isEmpty());
}

// Each check starts from nothing: what an earlier one found never stands
// beside its own answer.
TEST_F(UpdateWindow, ASecondCheckStartsAfresh) {
    publish("1.2");
    open();
    checkAndWait();
    ASSERT_TRUE(downloadShown());

    // The web site now says 1.1 and has lost its location file.
    server.answers[kUpdatePath] = {200, "1.1"};
    server.answers.remove(kLocationPath);
    check();
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_TRUE(window->resultMessage->text().isEmpty());
    EXPECT_FALSE(downloadShown());
    EXPECT_TRUE(window->downloadLocation().isEmpty());
    EXPECT_EQ(window->progressBar->value(), 0);
    clock.advance(1000);
    EXPECT_EQ(window->resultMessage->text(), kUpToDate);
    EXPECT_FALSE(downloadShown());

    // 1.2 again, then the update file gone: nothing is said, nothing offered.
    publish("1.2");
    checkAndWait();
    EXPECT_TRUE(downloadShown());
    EXPECT_EQ(window->downloadLocation(), QString::fromLatin1(kDownload));
    server.answers.remove(kUpdatePath);
    checkAndWait();
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_TRUE(window->resultMessage->text().isEmpty());
    EXPECT_FALSE(downloadShown());
}

// A build that kept the placeholder address says so and asks nobody.
TEST_F(UpdateWindow, WithoutAWebSiteNothingIsFetched) {
    publish("1.2");
    open();
    checkAndWait();
    ASSERT_TRUE(downloadShown());
    app::setWebSiteConfigured(false);
    site.asked.clear();
    boxes.shown.clear();
    window->checkButton->click();
    clock.advance(3000);
    EXPECT_EQ(window->resultMessage->text(), QStringLiteral("No update address is configured for this copy."));
    EXPECT_TRUE(window->availableVersion->text().isEmpty());
    EXPECT_FALSE(downloadShown());
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(site.asked.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(window->isVisible());
    // The build's own answer: the placeholder is no web site, any other is.
    app::setWebSiteConfigured(std::nullopt);
    EXPECT_EQ(app::WebSiteConfigured(), app::WebSiteAddress() != QStringLiteral("https://ktvr.example.org"));
}

TEST_F(UpdateWindow, CheckCloseAndDownloadEachGiveTheCueOnceAndTheTimersNever) {
    soundEffects(true);
    publish("1.2");
    open();
    clock.advance(3000);
    EXPECT_EQ(sound.played.size(), 0);
    int atNotice = -1;
    boxes.answer([&](const ShownBox&) {
        atNotice = int(sound.played.size());
        return int(platform::AnswerOk);
    });
    window->checkButton->click();
    EXPECT_EQ(atNotice, 1);
    clock.advance(3000);
    EXPECT_EQ(sound.played.size(), 1);
    window->downloadButton->click();
    EXPECT_EQ(sound.played.size(), 2);
    window->closeButton->click();
    EXPECT_EQ(sound.played.size(), 3);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UpdateWindow, NoCueWithSoundEffectsOff) {
    soundEffects(false);
    publish("1.2");
    open();
    checkAndWait();
    window->downloadButton->click();
    window->closeButton->click();
    EXPECT_TRUE(sound.played.isEmpty());
}

}  // namespace
