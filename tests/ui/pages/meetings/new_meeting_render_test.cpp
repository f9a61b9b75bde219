// The new meeting page in a real offscreen window: typing a Korean name through the input method,
// choosing the source and starting with the pointer, and the error line as drawn.
#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>

#include "tests/ui/pages/meetings/qt_page_fixture.h"
#include "ui/pages/meetings/new_meeting_page.h"

namespace mirevox::ui::testing {
namespace {

using P = NewMeetingPage;

// Where a node of the page is drawn, in window pixels (the card and its rows are nested).
QPointF centre_in_card(P& p, std::uint32_t node) {
    const ItemRect card = p.table()->item_rect(&p, 3);
    const ItemRect r = p.table()->item_rect(&p, node);
    return {card.x + r.x + r.width / 2, card.y + r.y + r.height / 2};
}

TEST(NewMeetingRender, KoreanNameThroughTheInputMethodSourceAndStartByPointer) {
    QtPage<P> w(964, 740);
    ASSERT_TRUE(w.backend);
    int starts = 0;
    w.state().start_meeting.set_handler([&] { ++starts; });
    P& p = w.page();

    w.click(centre_in_card(p, node_of<&P::name_field, &TextField::frame>()));
    for (const char* syllable : {"한", "글"}) {
        QInputMethodEvent preedit(QString::fromUtf8(syllable), {});
        w.qt().input_method(preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(syllable));
        w.qt().input_method(commit);
    }
    EXPECT_EQ(w.state().meeting_name.get(), "한글");

    // The second segment is the right half of the control.
    const ItemRect card = p.table()->item_rect(&p, 3);
    const ItemRect audio = p.table()->item_rect(&p, node_of<&P::audio_source, &SegmentedControl::track>());
    w.click(QPointF(card.x + audio.x + audio.width * 0.75f, card.y + audio.y + audio.height / 2));
    EXPECT_TRUE(w.state().use_microphone.get());
    w.render("new-typed-microphone");

    const ItemRect row = p.table()->item_rect(&p, 10);
    const QPointF start_at(card.x + row.x + 20, card.y + row.y + 23);
    EXPECT_EQ(w.pixel(static_cast<int>(start_at.x()), static_cast<int>(start_at.y()) - 15), rgb_of(0x2F6BFF));
    w.click(start_at);
    EXPECT_EQ(starts, 1);
    w.state().busy.set(true);
    w.click(start_at);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(w.pixel(static_cast<int>(start_at.x()), static_cast<int>(start_at.y()) - 15), rgb_of(0xD1D6DB));
}

TEST(NewMeetingRender, ErrorLineIsDrawnInRedAboveTheStartButton) {
    QtPage<P> w(724, 580);
    ASSERT_TRUE(w.backend);
    w.state().error_text.set("회의를 시작하지 못했어요. 네트워크 연결을 확인하고 다시 시도해 주세요. 문제가 계속되면 잠시 뒤에 다시 시도해 주세요.");
    P& p = w.page();
    const QImage img = w.render("new-error-small");
    auto* e = static_cast<NewMeetingError*>(p.error_line.instance.get());
    ASSERT_NE(e, nullptr);
    const ItemRect card = p.table()->item_rect(&p, 3);
    const ItemRect line = e->table()->item_rect(e, 0);
    EXPECT_GT(line.height, 19.5f);  // wrapped onto a second line at this width
    int red = 0;
    for (int y = static_cast<int>(card.y + line.y); y < static_cast<int>(card.y + line.y + line.height); ++y)
        for (int x = static_cast<int>(card.x + 22); x < static_cast<int>(card.x + 22 + line.width); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 150 ? 1 : 0;
        }
    EXPECT_GT(red, 50);
    const ItemRect start_row = p.table()->item_rect(&p, 10);
    EXPECT_GE(start_row.y, line.y + line.height + 14);
}

}  // namespace
}  // namespace mirevox::ui::testing
