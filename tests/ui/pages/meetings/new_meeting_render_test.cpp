// The new meeting page in a real offscreen window on the component harness: typing a Korean name
// through the input method, choosing the source and starting with the pointer, and the error
// line as drawn.
#include <gtest/gtest.h>

#include "tests/support/component_harness.h"
#include "ui/pages/meetings/new_meeting_page.h"

namespace mirevox::ui::testing {
namespace {

using P = NewMeetingPage;
using Harness = ComponentHarness<P>;

TEST(NewMeetingRender, KoreanNameThroughTheInputMethodSourceAndStartByPointer) {
    Harness h(964, 740);
    h.sync();
    P& p = h.component();
    h.click(h.rect(p, node_of<&P::name_field, &TextField::frame>()).center());
    for (const char* syllable : {"한", "글"}) {
        h.preedit(QString::fromUtf8(syllable));
        h.commit(QString::fromUtf8(syllable));
    }
    EXPECT_EQ(h.state().meeting_name.get(), "한글");
    h.key(Qt::Key_Return);  // Enter starts nothing
    EXPECT_EQ(h.count("start_meeting"), 0);

    // The second segment is the right half of the control.
    const QRectF audio = h.rect(p, node_of<&P::audio_source, &SegmentedControl::track>());
    h.click(QPointF(audio.left() + audio.width() * 0.75, audio.center().y()));
    EXPECT_TRUE(h.state().use_microphone.get());
    if (const char* dir = std::getenv("MIREVOX_PNG_DIR")) h.save_png(std::string(dir) + "/new-typed-microphone.png");

    const QRectF start = h.rect(p, node_of<&P::start, &Button::frame>());
    EXPECT_EQ(start.height(), 46);
    EXPECT_EQ(h.pixel(start.left() + 6, start.center().y()), 0x2F6BFFu);
    h.click(start.center());
    EXPECT_EQ(h.count("start_meeting"), 1);
    h.state().busy.set(true);
    h.click(start.center());
    EXPECT_EQ(h.count("start_meeting"), 1);
    EXPECT_EQ(h.pixel(start.left() + 6, start.center().y()), 0xD1D6DBu);
    // The name field stays editable while a start is under way.
    h.click(h.rect(p, node_of<&P::name_field, &TextField::frame>()).center());
    h.commit(QString::fromUtf8("!"));
    EXPECT_EQ(h.state().meeting_name.get(), "한글!");
}

TEST(NewMeetingRender, ErrorLineIsDrawnInRedAboveTheStartButton) {
    Harness h(724, 580);
    h.state().error_text.set(
        "회의를 시작하지 못했어요. 네트워크 연결을 확인하고 다시 시도해 주세요. 문제가 계속되면 잠시 뒤에 다시 시도해 주세요.");
    h.sync();
    P& p = h.component();
    if (const char* dir = std::getenv("MIREVOX_PNG_DIR")) h.save_png(std::string(dir) + "/new-error-small.png");
    auto* e = static_cast<NewMeetingError*>(Harness::instance(p, 0));
    ASSERT_NE(e, nullptr);
    const QRectF line = h.rect(*e, 0);
    EXPECT_GT(line.height(), 19.5);  // wrapped onto a second line at this width
    const QImage img = h.render();
    int red = 0;
    for (int y = static_cast<int>(line.top()); y < static_cast<int>(line.bottom()); ++y)
        for (int x = static_cast<int>(line.left()); x < static_cast<int>(line.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 150 ? 1 : 0;
        }
    EXPECT_GT(red, 50);
    EXPECT_GE(h.rect(p, node_of<&P::start, &Button::frame>()).top(), line.bottom() + 14);
    bool announced = false;
    for (const auto& item : h.accessible()) announced = announced || item.label == h.state().error_text.get();
    EXPECT_TRUE(announced);
}

}  // namespace
}  // namespace mirevox::ui::testing
