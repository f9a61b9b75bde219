// The embedding of widgets in host trees (ui/structure/widget.h): node numbers from the shape,
// the forwarding of item operations, typed bindings, and what parts answer once their host is gone.
#include <gtest/gtest.h>

#include "src/state/languages.h"
#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ButtonHost;
using testing::ComponentHarness;
using testing::FieldHost;
using testing::Measure;
using testing::PairHost;
using testing::SegmentsHost;
using testing::SelectorHost;

// Root 0; its children the button's frame (1) and the badge's pill (2); then the button's label and
// touch area (3, 4), then the badge's label (5).
static_assert(node_of<&ButtonHost::button, &Button::frame>() == 1);
// Node numbers are assigned breadth-first over the host's shape: every widget's root comes before
// any widget's children.
static_assert(node_of<&ButtonHost::badge, &Badge::pill>() == 2);
static_assert(node_of<&ButtonHost::button, &Button::label>() == 3);
static_assert(node_of<&ButtonHost::button, &Button::touch>() == 4);
static_assert(node_of<&ButtonHost::badge, &Badge::label>() == 5);
// The selector's first child is its caption's dynamic node.
static_assert(dynamic_node_of<SelectorHost>(0) == 2);
static_assert(node_of<&SelectorHost::selector, &LanguageSelector::name>() == 3);
// In the field host the first dynamic node comes one later than in the selector host.
static_assert(dynamic_node_of<FieldHost>(0) == 3);

// local_index maps a host node number to the widget's own index. It gives none for the host's
// root, for another widget's nodes and for numbers past the tree.
TEST(Embedding, HostNodesMapToLocalIndices) {
    ComponentHarness<ButtonHost> h(300, 100, Measure::Fake);
    ButtonHost& host = h.component();
    using H = ButtonHost;
    constexpr std::uint32_t frame = node_of<&H::button, &Button::frame>(), label = node_of<&H::button, &Button::label>(),
                            touch = node_of<&H::button, &Button::touch>(), pill = node_of<&H::badge, &Badge::pill>(),
                            badge_label = node_of<&H::badge, &Badge::label>();
    // The shape's node count is the first number that names no node.
    constexpr auto past_the_end = static_cast<std::uint32_t>(tree_shape<H>.nodes.size());
    EXPECT_EQ(host.button.root_node(), frame);
    EXPECT_EQ(host.button.first_child(), label);
    struct Case {
        std::uint32_t node;
        std::optional<std::uint32_t> button, badge;
    };
    for (const Case& c : {Case{0, {}, {}}, Case{frame, local_of<&Button::frame>(), {}}, Case{pill, {}, local_of<&Badge::pill>()},
                          Case{label, local_of<&Button::label>(), {}}, Case{touch, local_of<&Button::touch>(), {}},
                          Case{badge_label, {}, local_of<&Badge::label>()}, Case{past_the_end, {}, {}}}) {
        EXPECT_EQ(host.button.local_index(c.node, Button::kChildCount), c.button) << c.node;
        EXPECT_EQ(host.badge.local_index(c.node, Badge::kChildCount), c.badge) << c.node;
    }
    // The table answers the widgets' nodes through them and the host's own through own_item_rect.
    host.button.text.set("확인");
    host.button.width.set(120);
    host.button.height.set(40);
    const ItemTreeTable& t = *host.table();
    EXPECT_EQ(t.item_rect(&host, 0), (ItemRect{0, 0, 300, 100}));
    EXPECT_EQ(t.item_rect(&host, touch), (ItemRect{0, 0, 120, 40}));
    // Two characters at 7 px each.
    EXPECT_EQ(t.item_rect(&host, label).width, 14);
    std::string out;
    EXPECT_TRUE(t.accessible_text(&host, label, LABEL, out));
    EXPECT_EQ(out, "확인");
    // The host's root has no text of its own, so the call reports false.
    EXPECT_FALSE(t.accessible_text(&host, 0, LABEL, out));
    EXPECT_EQ(t.item_role(&host, label), ROLE_TEXT);
    // Only the label carries a role; the frame and the touch area are structural.
    EXPECT_EQ(t.item_role(&host, frame), ROLE_NONE);
    EXPECT_EQ(t.item_role(&host, touch), ROLE_NONE);
}

// A widget made of widgets: each part is initialised at the nodes where the host placed it and
// answers for them, the host's nodes between them stay the host's, and the pair reads and raises
// the session's languages.
TEST(Embedding, AWidgetOfWidgetsAnswersThroughItsPartsWhereverTheyStand) {
    ComponentHarness<PairHost> h(480, 200, Measure::Fake);
    PairHost& host = h.component();
    using H = PairHost;
    constexpr std::uint32_t their_box = node_of<&H::pair, &LanguagePair::their, &LanguageSelector::box>(),
                            their_name = node_of<&H::pair, &LanguagePair::their, &LanguageSelector::name>(),
                            my_box = node_of<&H::pair, &LanguagePair::mine, &LanguageSelector::box>(),
                            my_name = node_of<&H::pair, &LanguagePair::mine, &LanguageSelector::name>(),
                            their_label = node_of<&H::their_label>();
    // The host's own label is numbered between the two selectors' boxes. Each part must therefore
    // map through its own root, not through a contiguous range.
    static_assert(node_of<&H::my_label>() > their_box && my_box > node_of<&H::my_label>());
    EXPECT_EQ(host.pair.their.root_node(), their_box);
    EXPECT_EQ(host.pair.mine.root_node(), my_box);
    EXPECT_EQ(host.pair.their.host_node(local_of<&LanguageSelector::name>()), their_name);
    EXPECT_EQ(host.pair.mine.host_node(local_of<&LanguageSelector::name>()), my_name);

    host.their_label.text.set("상대가 하는 말");
    host.pair.their.place(0, 20, 200, 40);
    host.pair.mine.place(0, 20, 160, 40);
    h.state().their_lang.set("ja");
    h.state().their_lang_name.set("일본어");
    // The session's language state reaches the selectors' names only after a sync.
    h.sync();
    const ItemTreeTable& t = *host.table();
    EXPECT_EQ(t.item_rect(&host, their_box), (ItemRect{0, 20, 200, 40}));
    EXPECT_EQ(t.item_rect(&host, my_box), (ItemRect{0, 20, 160, 40}));
    EXPECT_EQ(t.item_rect(&host, their_label), (ItemRect{0, 0, 80, 20}));
    std::string out;
    EXPECT_TRUE(t.accessible_text(&host, their_name, LABEL, out));
    EXPECT_EQ(out, "일본어");
    EXPECT_TRUE(t.accessible_text(&host, my_name, LABEL, out));
    EXPECT_EQ(out, "한국어");
    EXPECT_TRUE(t.accessible_text(&host, their_label, LABEL, out));
    EXPECT_EQ(out, "상대가 하는 말");

    host.pair.their.caption.set("상대");
    h.sync();
    // Only the selector whose caption was set gets a caption instance; the other stays without
    // one.
    EXPECT_NE(host.pair.their.caption_instance(), nullptr);
    EXPECT_EQ(host.pair.mine.caption_instance(), nullptr);
    // Each selector's changed signal is forwarded to its own host callback, carrying the chosen
    // code.
    host.pair.their.changed.call("zh");
    host.pair.mine.changed.call("en");
    EXPECT_EQ(h.args_of("their_lang_changed"), (std::vector<std::vector<std::string>>{{"zh"}}));
    EXPECT_EQ(h.args_of("my_lang_changed"), (std::vector<std::vector<std::string>>{{"en"}}));
}

// bind_owned reads through the owner while it lives. Once the owner is dropped, the mirror reads
// the type's default, which is an empty string here.
TEST(Embedding, OwnedBindingsGiveTheDefaultOnceTheOwnerIsGone) {
    ComponentHarness<ButtonHost> h(300, 100, Measure::Fake);
    h.component().button.text.set("시작");
    Property<std::string> mirror;
    bind_owned(mirror, h.component(), h.component().button, [](Button& b) { return b.text.get(); });
    EXPECT_EQ(mirror.get(), "시작");
    h.drop_component();
    EXPECT_EQ(mirror.get(), "");
}

// The popup list is kept alive by the harness after its selector's host is dropped. It must then
// answer geometry, rows, drawing and clicks without reaching the selector.
TEST(Embedding, PartsAnswerDefaultsOnceTheirWidgetIsGone) {
    ComponentHarness<SelectorHost> h(480, 520, Measure::Fake);
    LanguageSelector& s = h.component().selector;
    s.width.set(300);
    s.current.set("ko");
    s.languages.set(make_model<LanguageOption>(language_options()));
    s.open_popup();
    ASSERT_EQ(h.popup_count(), 1u);
    auto& popup = *static_cast<LanguageSelectorPopup*>(h.popup());
    // This ensures at least four rows were built before the host goes.
    TreeObject* row = h.instance(popup, 0, 3);
    ASSERT_NE(row, nullptr);
    int changes = 0;
    s.changed.set_handler([&](const std::string&) { ++changes; });
    h.drop_component();  // the host goes while its list is still shown
    ASSERT_EQ(h.popup_count(), 1u);
    const ItemTreeTable& pt = *popup.table();
    // Before any sync the list already measures as empty: the 220 default width and the 12 of a
    // list with no rows.
    EXPECT_EQ(pt.item_rect(&popup, 0), (ItemRect{0, 0, 220, 12}));
    h.sync();
    EXPECT_EQ(popup.rows.count(), 0u);  // no model without the selector
    h.render();                         // drawing a list without its selector is fine
    // The click lands where rows stood, but no changed handler may run.
    h.click(QPointF(200, 100));
    EXPECT_EQ(changes, 0);
}

// Each block upgrades a weak handle to a strong one before dropping the component. The row or
// placeholder therefore outlives its parent, and its table is then queried.
TEST(Embedding, RowsAndPlaceholderAnswerDefaultsOnceTheirParentIsGone) {
    {
        ComponentHarness<SegmentsHost> h(300, 80, Measure::Fake);
        SegmentedControl& c = h.component().control;
        c.width.set(200);
        c.options.set(make_model<std::string>({"가", "나"}));
        h.sync();
        TreeHandle kept = TreeWeak(h.instance(h.component(), 0, 1)->control_block()).upgrade();
        ASSERT_TRUE(kept);
        h.drop_component();
        // The orphaned row reports zero position and width instead of values from the gone
        // control.
        const ItemRect r = kept.table()->item_rect(kept.get(), 0);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.width, 0);
    }
    {
        ComponentHarness<FieldHost> h(300, 80, Measure::Fake);
        h.component().field.height.set(44);
        h.sync();
        TreeHandle kept = TreeWeak(h.instance(h.component(), 0)->control_block()).upgrade();
        ASSERT_TRUE(kept);
        // The placeholder's height follows the field's 44 while the field exists.
        EXPECT_EQ(kept.table()->item_rect(kept.get(), 0).height, 44);
        h.drop_component();
        // The same placeholder falls back to zero, and a node number one past its single node
        // yields an empty rectangle.
        EXPECT_EQ(kept.table()->item_rect(kept.get(), 0).height, 0);
        EXPECT_EQ(kept.table()->item_rect(kept.get(), static_cast<std::uint32_t>(tree_shape<TextFieldPlaceholder>.nodes.size())),
                  ItemRect{});  // past its one node
    }
}

}  // namespace
}  // namespace mirevox::ui
