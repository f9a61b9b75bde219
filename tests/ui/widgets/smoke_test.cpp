/*
 * Builds one harness per widget host (button with badge, text field, language selector, segmented
 * control), sets each widget's properties and geometry, and checks one visible result or
 * interaction where the widget has one: a fill pixel and a click count, typed text, an opened
 * popup. Each harness is then written out as a PNG under /tmp; the segmented control is only drawn
 * and saved.
 */
#include <gtest/gtest.h>

#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;

TEST(Smoke, EveryWidgetDrawsAndAnswers) {
    ComponentHarness<testing::ButtonHost> b(300, 100);
    auto& bh = b.component();
    bh.button.text.set("시작하기");
    bh.button.x.set(20);
    bh.button.y.set(20);
    bh.button.width.set(200);
    bh.button.height.set(40);
    bh.badge.text.set("회의");
    bh.badge.x.set(240);
    bh.badge.y.set(28);
    int clicks = 0;
    bh.button.clicked.set_handler([&] { ++clicks; });
    // The point 30,30 lies inside the button's 20..220 by 20..60 box, so it samples the button's
    // fill, not the badge or the background.
    EXPECT_EQ(b.pixel(30, 30), 0x2F6BFFu);
    b.click(QPointF(100, 40));
    EXPECT_EQ(clicks, 1);
    b.save_png("/tmp/smoke_button.png", 2);

    ComponentHarness<testing::FieldHost> f(300, 100);
    auto& fh = f.component();
    fh.field.placeholder.set("메시지를 입력하세요");
    fh.field.x.set(20);
    fh.field.y.set(20);
    fh.field.width.set(260);
    fh.field.height.set(44);
    // Sync before the click so the field's input exists and can take focus; typing only reaches
    // the field after that click.
    f.sync();
    f.click(QPointF(100, 42));
    f.type("abc");
    EXPECT_EQ(fh.field.text.get(), "abc");
    f.save_png("/tmp/smoke_field.png", 2);

    ComponentHarness<testing::SelectorHost> s(400, 500);
    auto& sh = s.component();
    sh.selector.caption.set("상대");
    sh.selector.current.set("en");
    sh.selector.current_name.set("영어");
    sh.selector.languages.set(make_model<LanguageOption>({{"ko", "한국어", ""}, {"en", "영어", "English"}, {"ja", "일본어", "日本語"}}));
    sh.selector.x.set(20);
    sh.selector.y.set(20);
    sh.selector.width.set(200);
    s.sync();
    // A click inside the selector's box (x from 20, 200 wide) opens its list as a popup, which the
    // harness backend counts.
    s.click(QPointF(100, 40));
    EXPECT_EQ(s.backend().popup_count(), 1u);
    s.save_png("/tmp/smoke_selector.png", 2);

    ComponentHarness<testing::SegmentsHost> g(400, 100);
    auto& gh = g.component();
    gh.control.options.set(make_model<std::string>({"목록형", "마주 보기"}));
    gh.control.x.set(20);
    gh.control.y.set(20);
    gh.control.width.set(300);
    g.sync();
    g.save_png("/tmp/smoke_segments.png", 2);
}

}  // namespace
}  // namespace mirevox::ui
