// The main window built offscreen at a chosen size, signed in, with a recorder on every AppState
// callback, and the reads the frame's tests share: where a part of the shell lies in window
// coordinates, which instance a dynamic node holds, the colour of a pixel of the next frame.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QPointF>
#include <QtGui/QColor>

#include <memory>
#include <string>
#include <vector>

#include "ui/frame/app_shell.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::testing {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { window.reset(); }

    AppState& state() { return window->app_state(); }
    qt::QtWindowBackend& backend() { return window->backend(); }
    // Resizes the window's content and brings the parts up to date.
    void resize(int width, int height);
    void show_page(Page page);
    AppShell& shell();
    // A shell item's rectangle in window coordinates (its parents' offsets added).
    ItemRect window_rect(std::uint32_t node);
    // The root rectangle of a page-column child, in window coordinates; empty when absent.
    ItemRect child_rect(const ConditionalState& slot);
    QColor pixel(int x, int y);
    // Pointer moves to a point (no button).
    void hover(float x, float y);
    void click(float x, float y);

    std::shared_ptr<MainWindow> window;
    std::vector<std::string> raised;  // "callback(arguments)" in the order raised
    int width = 1200;
    int height = 800;
};

// The first-level sidebar items at 800 px: (y, height) of the account block, "새 회의",
// "대화 통역", the small spacer, "회의 목록", "내 노트", "설정".
struct EntryPlace {
    const char* name;
    float y;
    float height;
};

}  // namespace mirevox::ui::testing
