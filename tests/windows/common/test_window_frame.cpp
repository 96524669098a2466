// The frame every window asks for: its caption as given, only its own
// title-bar buttons, and no window state those buttons do not allow, whoever
// sets it (a window manager that offers minimise on every dialog).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "windows/common/WindowFrame.h"

namespace {

struct FrameCase {
    const char* name;
    ui::TitleButtons buttons;
    bool minimiseButton;
    Qt::WindowState asked;
    bool kept;  // the state asked for stays
};

class WindowFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WindowFrame, KeepsOnlyTheStatesItsButtonsAllow) {
    const FrameCase& c = GetParam();
    QDialog window;
    ui::SetFrame(&window, QStringLiteral("KTVR - Test"), c.buttons);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KTVR - Test"));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), c.minimiseButton);

    window.show();
    window.setWindowState(c.asked);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(bool(window.windowState() & c.asked), c.kept);
    EXPECT_TRUE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowFrame,
    ::testing::Values(FrameCase{"DialogMinimised", ui::TitleButtons::Close, false, Qt::WindowMinimized, false},
                      FrameCase{"DialogMaximised", ui::TitleButtons::Close, false, Qt::WindowMaximized, false},
                      FrameCase{"DialogFullScreen", ui::TitleButtons::Close, false, Qt::WindowFullScreen, false},
                      FrameCase{"MainMinimised", ui::TitleButtons::MinimiseAndClose, true, Qt::WindowMinimized, true},
                      FrameCase{"MainMaximised", ui::TitleButtons::MinimiseAndClose, true, Qt::WindowMaximized, false},
                      FrameCase{"MainFullScreen", ui::TitleButtons::MinimiseAndClose, true, Qt::WindowFullScreen,
                                false}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
