// The test harness itself: virtual time, scripted boxes, and a modal window
// driven from inside the tick that opened it.
#include <gtest/gtest.h>

#include <QDialog>

#include "AppFixture.h"
#include "services/runtime/MessageBox.h"
#include "services/runtime/Timer.h"

using namespace testing_support;

namespace {

class Harness : public AppFixture {};

TEST_F(Harness, ThirtySecondCountdownRunsInVirtualTime) {
    QObject owner;
    platform::Timer* second = platform::newTimer(&owner, 1000, true);
    platform::Timer* fast = platform::newTimer(&owner, 10, true);
    int count = 30, fastTicks = 0;
    QObject::connect(second, &platform::Timer::timeout, [&] {
        if (--count == 0) {
            second->setEnabled(false);
            platform::MsgBox(QStringLiteral("Time is up."), platform::OkCancel, platform::kAlertTitle);
        }
    });
    QObject::connect(fast, &platform::Timer::timeout, [&] { ++fastTicks; });
    // Queued ahead, because MsgBox asks the script from inside the thirtieth tick.
    boxes.answer(platform::AnswerCancel);

    // One millisecond short of 30 seconds: 29 ticks have brought the count from 30 to 1.
    clock.advance(29'999);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    clock.advance(1);
    EXPECT_EQ(count, 0);
    // 30,000 ms at one tick every 10 ms.
    EXPECT_EQ(fastTicks, 3000);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Time is up."));
    EXPECT_EQ(boxes.shown[0].style, platform::OkCancel);
    // The slow timer stopped itself at zero; otherwise five more ticks would take the count to -5.
    clock.advance(5000);
    EXPECT_EQ(count, 0);  // stopped
}

TEST_F(Harness, ModalWindowOpenedByATickIsDrivenWhileTheTickWaits) {
    QObject owner;
    platform::Timer* tick = platform::newTimer(&owner, 1000, true);
    platform::Timer* inner = platform::newTimer(&owner, 100, false);
    int innerTicks = 0;
    bool tickReturned = false;
    QObject::connect(inner, &platform::Timer::timeout, [&] { ++innerTicks; });
    QObject::connect(tick, &platform::Timer::timeout, [&] {
        tick->setEnabled(false);
        QDialog dialog;
        inner->setEnabled(true);
        dialog.exec();
        inner->setEnabled(false);
        tickReturned = true;
    });
    // Set up before time moves, because exec() holds the tick, and with it the outer advance(),
    // until this action accepts the dialog.
    auto ran = whenModal([&](QWidget* modal) {
        EXPECT_FALSE(tickReturned);
        clock.advance(1000);  // time moves on inside the window
        static_cast<QDialog*>(modal)->accept();
    });
    clock.advance(1000);
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(tickReturned);
    // Enabled at 1000 with an interval of 100, the inner timer ticks from 1100 to 2000 while the
    // nested advance() runs; the outer one then ends without moving the clock back.
    EXPECT_EQ(innerTicks, 10);
}

}  // namespace
