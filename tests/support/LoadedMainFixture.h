#pragma once
// The main window loaded over a stored password ("tulip") and a lock
// countdown of 30 seconds: the start of the tests that lock and unlock.
#include <memory>

#include "AppFixture.h"
#include "app/Form1.h"
#include "settings/Password.h"
#include "settings/Settings.h"

namespace testing_support {

class LoadedMainFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        settings::StorePassword(QStringLiteral("tulip"));
        settings::WriteSetting(settings::Xtimepass, QStringLiteral("30"));
        main = std::make_unique<app::Form1>();
        main->Form_Load();
    }
    void TearDown() override {
        main.reset();
        AppFixture::TearDown();
    }

    std::unique_ptr<app::Form1> main;
};

}  // namespace testing_support
