// The lock screen's password checks run on a worker thread: the windows'
// thread keeps handling events while a costly hash is checked, the answer
// comes back on the windows' thread, and none comes to a receiver that is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sodium.h>

#include <memory>
#include <optional>

#include "core/StoredPassword.h"
#include "core/Text.h"
#include "services/settings/PasswordCheck.h"

namespace {

// A stored hash of `password` at the largest cost a stored hash may ask for:
// the slowest check there can be.
std::shared_ptr<const core::StoredPassword> CostliestHashOf(const char* password) {
    EXPECT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(hash, password, std::strlen(password), core::kMaxHashPasses,
                                core::kMaxHashCost / core::kMaxHashPasses * 1024),
              0);
    auto stored = std::make_shared<core::StoredPassword>(core::StoredPassword::FromStoredValue(core::FromUtf8(hash)));
    EXPECT_EQ(stored->form(), core::PasswordForm::Hash);
    return stored;
}

TEST(ThreadPasswordChecker, AnswersOnTheWindowsThreadWhileItKeepsHandlingEvents) {
    const auto stored = CostliestHashOf("tulip");
    platform::ThreadPasswordChecker checker;
    QObject receiver;
    for (const auto& [typed, expected] : {std::pair{"tulip", true}, std::pair{"tulipx", false}}) {
        std::optional<bool> answer;
        QThread* answeredOn = nullptr;
        int eventsMeanwhile = 0;
        QEventLoop loop;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++eventsMeanwhile; });
        ticking.start(0);
        checker.check(stored, QByteArray(typed), &receiver, [&](bool matches) {
            answer = matches;
            answeredOn = QThread::currentThread();
            loop.quit();
        });
        loop.exec();
        ticking.stop();
        ASSERT_TRUE(answer.has_value()) << typed;
        EXPECT_EQ(*answer, expected) << typed;
        EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread()) << typed;
        EXPECT_GT(eventsMeanwhile, 0) << "the windows' thread waited on the check";
    }
}

TEST(ThreadPasswordChecker, NoAnswerReachesAReceiverThatIsGone) {
    const auto stored = CostliestHashOf("tulip");
    platform::ThreadPasswordChecker checker;
    bool answered = false;
    auto receiver = std::make_unique<QObject>();
    checker.check(stored, QByteArray("tulip"), receiver.get(), [&](bool) { answered = true; });
    receiver.reset();
    // A second check on the same worker comes after the first: once it has
    // answered, the first has long been posted.
    QObject witness;
    QEventLoop loop;
    checker.check(stored, QByteArray("x"), &witness, [&](bool) { loop.quit(); });
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

}  // namespace
