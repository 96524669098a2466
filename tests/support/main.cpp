// Test runner: GoogleTest inside the program's application object on the off-screen platform.
#include <gtest/gtest.h>

#include "program/Application.h"
#include "program/Startup.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Application application(argc, argv);
    app::PrepareApplication(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
