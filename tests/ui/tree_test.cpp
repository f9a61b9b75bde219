#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ui/test_trees.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/widget.h"

namespace mirevox::ui::testing {
namespace {

TranscriptLine line(std::string text) {
    TranscriptLine l;
    l.text = std::move(text);
    return l;
}

// Records (tree, node) pairs; stops at `stop_at` when set.
struct Recorder {
    std::vector<std::pair<const TreeObject*, std::uint32_t>> seen;
    std::int64_t stop_at = -1;
    std::uint64_t operator()(TreeObject* t, std::uint32_t i, const ItemPointer&) {
        seen.emplace_back(t, i);
        return static_cast<std::int64_t>(i) == stop_at ? 0 : kWalkContinue;
    }
    std::vector<std::uint32_t> nodes() const {
        std::vector<std::uint32_t> r;
        for (auto& s : seen) r.push_back(s.second);
        return r;
    }
};

TEST(ItemTreeShape, NumbersParentsInPreOrderAsTheComponentTreesQuote) {
    // The transcript row: root, opacity [bar], column [speaker, text, dyn 0, dyn 1].
    constexpr auto e = &kind_info(ItemKind::Empty);
    constexpr auto row = build_shape(std::array{
        NodeDecl{0, e}, NodeDecl{1, &kind_info(ItemKind::Opacity)}, NodeDecl{2, &kind_info(ItemKind::Rectangle)},
        NodeDecl{1, e}, NodeDecl{2, &kind_info(ItemKind::Text)}, NodeDecl{2, &kind_info(ItemKind::WrappingText)},
        dynamic(2, 0), dynamic(2, 1)});
    using N = ItemTreeNode;
    std::array<N, 8> expected{{{N::kItem, 0, 2, 1, 0, 0, 0},
                               {N::kItem, 0, 1, 3, 0, 1, 0},
                               {N::kItem, 0, 4, 4, 0, 2, 0},
                               {N::kItem, 0, 0, 4, 1, 3, 0},
                               {N::kItem, 1, 0, 8, 2, 4, 0},
                               {N::kItem, 1, 0, 8, 2, 5, 0},
                               {N::kDynamic, 0, 0, 0, 2, 0, 0},
                               {N::kDynamic, 0, 0, 0, 2, 0, 1}}};
    EXPECT_EQ(row.nodes, expected);
    EXPECT_EQ(row.roles[4], ROLE_TEXT);
    EXPECT_EQ(row.roles[3], ROLE_NONE);

    // The live meeting page's transcript repeater is node 12 (base 1 + 11).
    constexpr auto r = &kind_info(ItemKind::Rectangle);
    constexpr auto t = &kind_info(ItemKind::Text);
    constexpr auto page = build_shape(std::array{
        NodeDecl{0, r},                                                            // root
        NodeDecl{1, e}, NodeDecl{2, e}, NodeDecl{3, t}, NodeDecl{3, r}, NodeDecl{4, t},  // side, header
        NodeDecl{2, t}, NodeDecl{2, &kind_info(ItemKind::ScrollArea)}, NodeDecl{3, e}, dynamic(4, 0),
        NodeDecl{1, r}, NodeDecl{2, r},                                            // suggestion panel
        NodeDecl{1, &kind_info(ItemKind::DropShadow)}, NodeDecl{1, r}});
    EXPECT_EQ(page.dynamic_node[0], 12u);
    EXPECT_EQ(page.nodes[12].parent_entry, 11u);
}

TEST(ItemTreeShape, TestPageDiffersFromBreadthFirst) {
    const auto& s = tree_shape<Page>;
    EXPECT_EQ(s.nodes[5].item_slot, 4u);  // the title text sits below the rectangle (3)
    EXPECT_EQ(s.nodes[5].parent_entry, 3u);
    EXPECT_EQ(s.dynamic_node[0], 4u);
    EXPECT_EQ(s.dynamic_node[1], 6u);
    EXPECT_EQ(s.nodes[2].first_child, 6u);
}

TEST(Walk, StartMinusOneVisitsTheRootOnly) {
    TestWindow w;
    Recorder rec;
    EXPECT_EQ(w.table().visit_child_items(w.root.get(), -1, VisitOrder::Forward, rec), kWalkContinue);
    EXPECT_EQ(rec.nodes(), std::vector<std::uint32_t>{0});
}

TEST(Walk, ChildrenForwardAndReverseAndStopping) {
    TestWindow w;
    Recorder fwd, rev, stopper;
    w.table().visit_child_items(w.root.get(), 1, VisitOrder::Forward, fwd);
    EXPECT_EQ(fwd.nodes(), (std::vector<std::uint32_t>{3}));  // the hint is not shown
    w.table().visit_child_items(w.root.get(), 0, VisitOrder::Reverse, rev);
    EXPECT_EQ(rev.nodes(), (std::vector<std::uint32_t>{2, 1}));
    stopper.stop_at = 1;
    EXPECT_EQ(w.table().visit_child_items(w.root.get(), 0, VisitOrder::Forward, stopper), 1u);
}

TEST(Walk, BrokenInvariantsStop) {
    TestWindow w;
    Recorder rec;
    TreeObject* t = w.root.get();
    EXPECT_DEATH(w.table().visit_child_items(t, 4, VisitOrder::Forward, rec), "start at a dynamic node 4");
    EXPECT_DEATH(w.table().item_at(t, 4), "item_at: node is a dynamic node 4");
    EXPECT_DEATH(w.table().item_at(t, 7), "item_at: node index out of range 7");
    EXPECT_DEATH(w.table().subtree_range(t, 7), "invalid dyn_index 7");
    TreeWeak out;
    EXPECT_DEATH(w.table().subtree_instance(t, 2, 0, out), "invalid dyn_index 2");
    EXPECT_DEATH(w.table().visit_child_items(t, 9, VisitOrder::Forward, rec), "out of range 9");
}

TEST(Walk, ATreeWithoutSelfHandleStops) {
    TestWindow w;
    w.page().self.set = false;
    Recorder rec;
    EXPECT_DEATH(w.table().visit_child_items(w.root.get(), -1, VisitOrder::Forward, rec), "self handle");
    w.page().self.set = true;
}

TEST(CommonAnswers, RolesMasksReservedAndEmbedding) {
    TestWindow w;
    TreeObject* t = w.root.get();
    EXPECT_EQ(w.table().item_role(t, 5), ROLE_TEXT);
    EXPECT_EQ(w.table().item_role(t, 3), ROLE_NONE);
    EXPECT_EQ(w.table().item_role(t, 99), ROLE_NONE);
    EXPECT_EQ(w.table().accessible_action_mask(t, 5), 0u);
    EXPECT_EQ(w.table().reserved_15(t) + w.table().reserved_16(t) + w.table().reserved_17(t), 0u);
    EXPECT_EQ(w.table().instance_index(t), kNoInstanceIndex);
    EXPECT_FALSE(w.table().embed_tree(t, TreeWeak(), 0));
    WeakItem parent;
    w.table().parent_item(t, parent);
    EXPECT_TRUE(parent.tree.empty());
    std::shared_ptr<ToolkitContext> ctx;
    w.table().context_handle(t, ctx);
    EXPECT_EQ(ctx, w.context);

    w.state().notice.set("알림");
    w.update();
    TreeWeak hint;
    w.table().subtree_instance(t, 0, 0, hint);
    TreeHandle h = hint.upgrade();
    ASSERT_TRUE(h);
    EXPECT_DEATH(h.table()->embed_tree(h.get(), w.root.downgrade(), 0), "embedding");
    h.table()->parent_item(h.get(), parent);
    EXPECT_TRUE(parent.tree.same_tree(w.root.downgrade()));
    EXPECT_EQ(parent.index, 4u);
}

TEST(Conditional, CreatedOnceDroppedAndRangeFollows) {
    TestWindow w;
    TreeObject* t = w.root.get();
    Hint::inits = 0;
    EXPECT_FALSE(w.update());
    EXPECT_EQ(w.table().subtree_range(t, 0), (IndexRange{0, 0}));

    w.state().notice.set("폴더를 연결했어요.");
    EXPECT_TRUE(w.update());
    EXPECT_FALSE(w.update());
    EXPECT_EQ(Hint::inits, 1);
    EXPECT_EQ(w.table().subtree_range(t, 0), (IndexRange{0, 1}));
    TreeWeak out, untouched;
    w.table().subtree_instance(t, 0, 1, untouched);
    EXPECT_TRUE(untouched.empty());
    w.table().subtree_instance(t, 0, 0, out);
    ASSERT_TRUE(out.alive());
    std::string label;
    EXPECT_TRUE(out.peek()->table()->accessible_text(out.peek(), 0, LABEL, label));
    EXPECT_EQ(label, "폴더를 연결했어요.");

    Recorder rec;
    w.table().visit_child_items(t, 1, VisitOrder::Forward, rec);
    EXPECT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(rec.seen[1].first, out.peek());

    w.state().notice.set("");
    EXPECT_TRUE(w.update());
    EXPECT_FALSE(out.alive());
    TreeWeak after;
    w.table().subtree_instance(t, 0, 0, after);
    EXPECT_TRUE(after.empty());
}

TEST(Repeater, RowsGetIndexDataAndInstanceIndex) {
    TestWindow w;
    TreeObject* t = w.root.get();
    std::vector<TranscriptLine> rows{line_reading("하나", "", true), line_reading("둘", "two", true),
                                     line_reading("셋", "", true, false)};
    w.state().transcript.set(make_model(rows));
    EXPECT_TRUE(w.update());
    EXPECT_FALSE(w.update());
    EXPECT_EQ(w.table().subtree_range(t, 1), (IndexRange{0, 3}));
    for (std::uint64_t i = 0; i < 3; ++i) {
        TreeWeak row;
        w.table().subtree_instance(t, 1, i, row);
        auto* line = static_cast<Line*>(row.peek());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->index.get(), static_cast<std::int32_t>(i));
        EXPECT_EQ(line->data.get(), rows[i]);
        EXPECT_EQ(line->table()->instance_index(line), i);
        // Only the second row has a second line, created in the same update as the row.
        EXPECT_EQ(line->table()->subtree_range(line, 0), (IndexRange{0, i == 1 ? 1u : 0u}));
    }
    TreeWeak none;
    w.table().subtree_instance(t, 1, 3, none);
    EXPECT_TRUE(none.empty());

    Recorder rec;
    w.table().visit_child_items(t, 2, VisitOrder::Reverse, rec);
    ASSERT_EQ(rec.seen.size(), 3u);
    EXPECT_EQ(static_cast<const Line*>(rec.seen[0].first)->index.get(), 2);
}

TEST(Repeater, SameModelGrowsAndRewritesReplacedModelRebuilds) {
    TestWindow w;
    TreeObject* t = w.root.get();
    auto model = std::make_shared<VectorModel<TranscriptLine>>(std::vector<TranscriptLine>{line("a"), line("b")});
    w.state().transcript.set(model);
    w.update();
    TreeWeak first;
    w.table().subtree_instance(t, 1, 0, first);

    model->push_back(line("c"));
    model->set_row_data(0, line("A"));
    EXPECT_TRUE(w.update());
    EXPECT_EQ(w.table().subtree_range(t, 1), (IndexRange{0, 3}));
    EXPECT_TRUE(first.alive());  // kept, rewritten
    EXPECT_EQ(static_cast<Line*>(first.peek())->text.text.get(), "A");

    w.state().transcript.set(make_model<TranscriptLine>({line("A"), line("b"), line("c")}));
    EXPECT_TRUE(w.update());
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(w.table().subtree_range(t, 1), (IndexRange{0, 3}));
}

// A model that answers nothing for row 1.
struct HoleModel : Model<TranscriptLine> {
    std::size_t count() const override { return 2; }
    std::optional<TranscriptLine> row_at(std::size_t i) const override {
        if (i == 1) return std::nullopt;
        return line_reading("x", "y", true);
    }
};

TEST(Repeater, MissingRowGivesTheEmptyRow) {
    TestWindow w;
    w.state().transcript.set(std::make_shared<HoleModel>());
    w.update();
    TreeWeak row = w.instance(1, 1);
    auto* line = static_cast<Line*>(row.peek());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->data.get(), TranscriptLine{});
    EXPECT_EQ(line->text.text.get(), "");
}

// A model that keeps its rows, and counts the copies of rows it is asked for.
struct LendingModel : Model<TranscriptLine> {
    std::vector<TranscriptLine> rows;
    mutable int copies = 0;
    std::size_t count() const override { return rows.size(); }
    std::optional<TranscriptLine> row_at(std::size_t i) const override {
        ++copies;
        return i < rows.size() ? std::optional(rows[i]) : std::nullopt;
    }
    const TranscriptLine* row_ptr(std::size_t i) const override { return i < rows.size() ? &rows[i] : nullptr; }
};

// A row on its way into its instance is lent by a model that keeps its rows: a huge line is not
// copied once more for every reply that changes it.
TEST(Repeater, RowsAreLentOnTheirWayIntoTheirInstances) {
    TestWindow w;
    auto model = std::make_shared<LendingModel>();
    model->rows = {line("a"), line_reading("b", "two", true)};
    w.state().transcript.set(model);
    w.update();
    auto* second = static_cast<Line*>(w.instance(1, 1).peek());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data.get(), model->rows[1]);
    EXPECT_EQ(model->copies, 0);
}

TEST(Repeater, SyncedRowsWhoseDataIsEqualAreNotRewritten) {
    TestWindow w;
    w.state().transcript.set(make_model<TranscriptLine>({line("a"), line("b"), line("c")}));
    w.update();
    std::vector<TreeWeak> rows;
    for (std::uint64_t i = 0; i < 3; ++i) rows.push_back(w.instance(1, i));
    auto text_of = [&](std::size_t i) -> Property<std::string>& { return static_cast<Line*>(rows[i].peek())->text.text; };
    for (std::size_t i = 0; i < 3; ++i) text_of(i).get();

    // New rows synced into the model, one of them changed: the same instances; only that row's
    // bindings have anything to do, the equal rows are left as they were.
    sync_rows(w.state().transcript, {line("a"), line("B"), line("c")});
    EXPECT_TRUE(w.update());
    for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(w.instance(1, i).peek(), rows[i].peek());
    EXPECT_FALSE(text_of(0).binding()->dirty());
    EXPECT_TRUE(text_of(1).binding()->dirty());
    EXPECT_FALSE(text_of(2).binding()->dirty());
    EXPECT_EQ(text_of(1).get(), "B");

    // Fewer rows: the tail goes, the rows before it stay untouched.
    sync_rows(w.state().transcript, {line("a")});
    EXPECT_TRUE(w.update());
    EXPECT_EQ(w.table().subtree_range(w.root.get(), 1), (IndexRange{0, 1}));
    EXPECT_FALSE(text_of(0).binding()->dirty());
    EXPECT_FALSE(rows[1].alive());
}

TEST(Repeater, VisitInViewWalksOnlyTheRowsThatReachIntoTheBand) {
    TestWindow w;
    w.state().transcript.set(make_model<TranscriptLine>(std::vector<TranscriptLine>(5, line("x"))));
    w.update();
    // The list's layout result: row i from 25 i to 25 i + 20 (a group: positions, then sizes).
    std::vector<float> stacked{2, 3};
    for (int i = 0; i < 5; ++i) {
        stacked.push_back(25.0f * static_cast<float>(i));
        stacked.push_back(20);
    }
    struct Case {
        float top, bottom;
        std::vector<std::int32_t> rows;
    };
    const Case cases[] = {
        {0, 100, {0, 1, 2, 3}},  // row 4 starts where the band ends
        {0, 1000, {0, 1, 2, 3, 4}},
        {20, 25, {}},            // the gap between rows 0 and 1
        {19.5f, 25.5f, {0, 1}},  // a sliver of each
        {60, 61, {2}},
        {-50, 0, {}},            // above the list
        {110, 500, {4}},
        {200, 300, {}},          // below it
    };
    for (const Case& c : cases) {
        for (VisitOrder order : {VisitOrder::Forward, VisitOrder::Reverse}) {
            std::vector<std::int32_t> seen;
            auto rec = [&](TreeObject* t, std::uint32_t node, const ItemPointer&) -> std::uint64_t {
                if (node == 0) seen.push_back(static_cast<Line*>(t)->index.get());
                return kWalkContinue;
            };
            EXPECT_EQ(w.page().lines.visit_in_view(stacked, c.top, c.bottom, order, rec), kWalkContinue);
            std::vector<std::int32_t> expected = c.rows;
            if (order == VisitOrder::Reverse) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected) << c.top << ".." << c.bottom;
            // The same rows laid out as a plain (y, height) list.
            seen.clear();
            const std::span<const float> pairs = std::span<const float>(stacked).subspan(2);
            EXPECT_EQ(w.page().lines.visit_pairs_in_view(pairs, c.top, c.bottom, order, rec), kWalkContinue);
            EXPECT_EQ(seen, expected) << "pairs " << c.top << ".." << c.bottom;
        }
    }
    // A walk that stops answers the row it stopped in.
    auto stop_at_2 = [](TreeObject* t, std::uint32_t, const ItemPointer&) -> std::uint64_t {
        return static_cast<Line*>(t)->index.get() == 2 ? 0 : kWalkContinue;
    };
    EXPECT_EQ(w.page().lines.visit_in_view(stacked, 0, 1000, VisitOrder::Forward, stop_at_2), 2u);
    EXPECT_EQ(w.page().lines.visit_in_view(stacked, 0, 40, VisitOrder::Forward, stop_at_2), kWalkContinue);
}

// A list that keeps instances only for a band of rows: the band the test sets, or every row when
// it is off.
struct BandOf {
    std::size_t first = 0, last = 0;
    int asked = 0;
    static std::pair<std::size_t, std::size_t> of(void* self) {
        auto* b = static_cast<BandOf*>(self);
        ++b->asked;
        return {b->first, b->last};
    }
};

TEST(Repeater, ABandKeepsInstancesOnlyForItsRowsAndBringsRowsBackUpToDate) {
    TestWindow w;
    BandOf band{2, 5};
    w.page().lines.keep_instances_in(&BandOf::of, &band);
    std::vector<TranscriptLine> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(line(std::to_string(i)));
        if (i % 3 == 0) rows.back().translation = "two";
    }
    auto model = std::make_shared<VectorModel<TranscriptLine>>(rows);
    w.state().transcript.set(model);
    const auto with_instance = [&] {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < 10; ++i)
            if (w.instance(1, i).peek() != nullptr) out.push_back(i);
        return out;
    };
    const auto text_at = [&](std::size_t i) { return static_cast<Line*>(w.instance(1, i).peek())->text.text.get(); };
    EXPECT_TRUE(w.update());
    EXPECT_EQ(band.asked, 1);
    EXPECT_EQ(with_instance(), (std::vector<std::size_t>{2, 3, 4}));
    // Every row still counts: the range, indices, and the rows' own parts are there.
    EXPECT_EQ(w.table().subtree_range(w.root.get(), 1), (IndexRange{0, 10}));
    auto* three = static_cast<Line*>(w.instance(1, 3).peek());
    EXPECT_EQ(three->index.get(), 3);
    EXPECT_EQ(three->table()->subtree_range(three, 0), (IndexRange{0, 1}));
    Recorder rec;
    w.table().visit_child_items(w.root.get(), 2, VisitOrder::Forward, rec);
    ASSERT_EQ(rec.seen.size(), 3u);
    EXPECT_EQ(static_cast<const Line*>(rec.seen[0].first)->index.get(), 2);

    // A row changed out of the band is brought up to date when it comes in; a row that stays in
    // is kept; a row that leaves is dropped.
    const TreeWeak kept = w.instance(1, 4);
    const TreeWeak leaving = w.instance(1, 2);
    model->set_row_data(6, line("six"));
    model->set_row_data(4, line("four"));
    band = BandOf{4, 8};
    EXPECT_TRUE(w.update());
    EXPECT_EQ(with_instance(), (std::vector<std::size_t>{4, 5, 6, 7}));
    EXPECT_EQ(w.instance(1, 4).peek(), kept.peek());
    EXPECT_FALSE(leaving.alive());
    EXPECT_EQ(text_at(4), "four");
    EXPECT_EQ(text_at(6), "six");

    // Fewer rows synced into the model; a band past the end is cut to the rows there are.
    band = BandOf{3, 50};
    sync_rows(w.state().transcript, {line("a"), line("b"), line("c"), line("d"), line("e")});
    EXPECT_TRUE(w.update());
    EXPECT_EQ(w.table().subtree_range(w.root.get(), 1), (IndexRange{0, 5}));
    EXPECT_EQ(w.instance(1, 4).peek(), kept.peek());
    EXPECT_EQ(text_at(3), "d");
    EXPECT_EQ(text_at(4), "e");
    EXPECT_EQ(w.instance(1, 2).peek(), nullptr);
    band = BandOf{9, 2};  // upside down: nothing
    w.update();
    EXPECT_EQ(w.instance(1, 3).peek(), nullptr);
    EXPECT_EQ(w.instance(1, 4).peek(), nullptr);
}

TEST(Repeater, RowsInViewAnswerTheBandOfEitherLayoutForm) {
    // Rows at 25 i, 20 high; as plain pairs and as a group of a larger box.
    std::vector<float> pairs, stacked{2, 3};
    for (int i = 0; i < 6; ++i)
        for (auto* v : {&pairs, &stacked}) {
            v->push_back(25.0f * static_cast<float>(i));
            v->push_back(20);
        }
    struct Case {
        float top, bottom;
        std::size_t first, last;
    } const cases[] = {
        {0, 1, 0, 1}, {20, 25, 1, 1}, {21, 49, 1, 2}, {-100, 1000, 0, 6}, {200, 300, 6, 6}, {-50, -10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.bottom));
        const std::pair<std::size_t, std::size_t> want{c.first, c.last};
        EXPECT_EQ(pair_rows_in_view(pairs, 6, c.top, c.bottom), want);
        EXPECT_EQ(rows_in_view(stacked, 6, c.top, c.bottom), want);
    }
    EXPECT_EQ(rows_in_view(stacked, 0, 0, 1000), (std::pair<std::size_t, std::size_t>{0, 0}));

    // A measured list's band: from a viewport's height above what shows to one below it.
    struct Around {
        float viewport_y, shown;
        std::size_t first, last;
    } const around[] = {
        {0, 20, 0, 2},      // at the top: nothing above, 0..40 below
        {-50, 20, 1, 4},    // 30..90: rows 1 (25) to 3 (75)
        {-100, 40, 2, 6},   // 60..180: cut at the last row
        {-500, 100, 6, 6},  // past the end: none
        {-50, 0, 2, 2},     // no viewport: none
    };
    for (const Around& c : around) {
        SCOPED_TRACE(std::to_string(c.viewport_y) + " showing " + std::to_string(c.shown));
        const std::pair<std::size_t, std::size_t> want{c.first, c.last};
        EXPECT_EQ(rows_around_view(RowsLayout::Pairs, pairs, 6, c.viewport_y, c.shown), want);
        EXPECT_EQ(rows_around_view(RowsLayout::Stacked, stacked, 6, c.viewport_y, c.shown), want);
    }

    // A row's place read by its index, the same in either form; a heading above pairs is split off.
    std::vector<float> headed{7, 9};
    headed.insert(headed.end(), pairs.begin(), pairs.end());
    const HeadedRows split = headed_rows(headed);
    EXPECT_EQ(split.heading, (Span{7, 9}));
    for (const RowSpans& rows : {RowSpans{RowsLayout::Pairs, pairs}, RowSpans{RowsLayout::Stacked, stacked}, split.rows}) {
        struct At {
            std::int64_t index;
            float y, height;
        } const at[] = {{0, 0, 20}, {3, 75, 20}, {5, 125, 20}, {6, 0, 0}, {-1, 0, 0}};
        for (const At& a : at) {
            SCOPED_TRACE(std::to_string(a.index));
            EXPECT_EQ(rows.y(a.index), a.y);
            EXPECT_EQ(rows.height(a.index), a.height);
        }
        EXPECT_EQ(rows_around_view(rows, 6, -50, 20), (std::pair<std::size_t, std::size_t>{1, 4}));
    }
}

TEST(WindowHandle, CreatedOnceAttachesRootAndRefusesReentry) {
    TestWindow w;
    std::shared_ptr<WindowBackend> out;
    w.table().window_handle(w.root.get(), false, out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(w.context->created, 0);
    w.table().window_handle(w.root.get(), true, out);
    ASSERT_NE(out, nullptr);
    std::shared_ptr<WindowBackend> again;
    w.table().window_handle(w.root.get(), true, again);
    EXPECT_EQ(again, out);
    EXPECT_EQ(w.context->created, 1);
    EXPECT_EQ(w.context->last.lock()->attach_count, 1);

    TestWindow failing;
    failing.context->fail = true;
    EXPECT_FALSE(shared_window_handle(*failing.globals));
    EXPECT_DEATH(failing.table().window_handle(failing.root.get(), true, out), "cannot be created");

    TestWindow reentrant;
    int depth = 0;
    reentrant.context->before_create = [&] {
        if (depth++ == 0) (void)shared_window_handle(*reentrant.globals);
    };
    EXPECT_DEATH((void)shared_window_handle(*reentrant.globals), "re-entrant first creation");
}

TEST(Teardown, UnregistersFromTheBackendOnlyWhenThereIsOne) {
    {
        TestWindow w;
        w.state().notice.set("x");
        w.update();
        w.state().notice.set("");
        w.update();  // dropped before any backend existed: nothing to unregister
    }
    TestWindow w;
    auto backend = w.backend();
    w.state().notice.set("x");
    w.update();
    TreeWeak hint = w.instance(0, 0);
    const TreeObject* gone = hint.peek();
    w.state().notice.set("");
    w.update();
    ASSERT_EQ(backend->unregistered.size(), 1u);
    EXPECT_EQ(backend->unregistered[0], gone);
    EXPECT_FALSE(hint.alive());
    EXPECT_TRUE(hint.upgrade() == TreeHandle());  // storage kept for the weak handle, tree gone
}

Property<std::string>* g_source = nullptr;

TEST(Bindings, OwnedOwnerGoneGivesDefaultsRequiredOwnerGoneStops) {
    TestWindow w;
    Property<std::string> source{"a"};
    g_source = &source;
    w.state().notice.set("x");
    w.update();
    TreeWeak weak = w.instance(0, 0);
    auto* hint = static_cast<Hint*>(weak.peek());
    ASSERT_NE(hint, nullptr);

    Property<std::string> text;
    Property<LayoutConstraints> constraints;
    Property<float> number;
    Property<bool> condition;
    bind_owned(text, *hint, *hint, [](Hint&) { return g_source->get(); });
    bind_owned(constraints, *hint, *hint, [](Hint&) {
        g_source->get();
        return LayoutConstraints{1, 2, 3, 4, 5, 6};
    });
    bind_owned(number, *hint, *hint, [](Hint&) { return g_source->get() == "a" ? 7.0f : 8.0f; });
    bind_required(condition, *hint, *hint, [](Hint&) { return g_source->get() == "a"; });
    EXPECT_EQ(text.get(), "a");
    EXPECT_EQ(constraints.get().min, 3);
    EXPECT_EQ(number.get(), 7.0f);
    EXPECT_TRUE(condition.get());

    w.state().notice.set("");
    w.update();
    ASSERT_FALSE(weak.alive());
    source.set("b");
    EXPECT_EQ(text.get(), "");
    EXPECT_EQ(constraints.get(), LayoutConstraints{});
    EXPECT_EQ(number.get(), 0.0f);
    EXPECT_DEATH(condition.get(), "outlived its owner");
}

TEST(TextPart, MeasuresThroughTheWindowCreatedOnFirstUse) {
    TestWindow w;
    w.state().notice.set("가나다라마바사아자차");  // 10 code points at 10 px: 50 wide, 15 per line
    w.update();
    TreeWeak weak = w.instance(0, 0);
    TreeObject* hint = weak.peek();
    const ItemTreeTable& t = *hint->table();
    EXPECT_EQ(w.context->created, 0);
    LayoutConstraints h = t.layout_constraints(hint, 0);
    EXPECT_EQ(w.context->created, 1);  // measuring created the window backend first
    EXPECT_EQ(h.preferred, 50.0f);
    EXPECT_EQ(h.min, 0.0f);  // a wrapping text may shrink
    // Vertical with no width: the item's own width (100) holds the whole line.
    EXPECT_EQ(t.layout_constraints(hint, 1).preferred, 15.0f);
    EXPECT_EQ(t.layout_constraints(hint, 2), h);  // any other orientation is horizontal
    auto* part = static_cast<Hint*>(hint);
    LayoutCell narrow = part->height_for_width(20);  // 4 per line: 3 lines
    LayoutCell wide = part->height_for_width(50);
    EXPECT_EQ(narrow.constraints.preferred, 45.0f);
    EXPECT_EQ(narrow.constraints.min, 45.0f);
    EXPECT_EQ(wide.constraints.preferred, 15.0f);
    EXPECT_EQ(narrow.extra, 0u);
    EXPECT_EQ(t.item_role(hint, 0), ROLE_TEXT);
    EXPECT_EQ(t.item_role(hint, 1), ROLE_NONE);
    std::string label = "unchanged";
    EXPECT_FALSE(t.accessible_text(hint, 0, 4, label));
    EXPECT_FALSE(t.accessible_text(hint, 1, LABEL, label));
    EXPECT_EQ(label, "unchanged");
    EXPECT_EQ(t.item_tree_nodes(hint).data(), kOneTextNodes.data());
    EXPECT_EQ(t.item_rect(hint, 1), ItemRect{});
    EXPECT_DEATH(t.subtree_range(hint, 3), "invalid dyn_index 3");
    EXPECT_FALSE(t.update_dynamic_nodes(hint));
}

TEST(TextMeasure, MeasuredOnceForEveryTreeOfTheWindowAndBounded) {
    TestWindow w;
    auto backend = w.backend();
    w.state().notice.set("abc");
    w.update();
    auto* part = static_cast<Hint*>(w.instance(0, 0).peek());
    part->layout_constraints(0);
    const std::size_t calls = backend->measurer.calls;
    part->layout_constraints(0);
    EXPECT_EQ(backend->measurer.calls, calls);
    // A new instance showing the same text (the part dropped and built again) measures nothing.
    w.state().notice.set("");
    w.update();
    w.state().notice.set("abc");
    w.update();
    static_cast<Hint*>(w.instance(0, 0).peek())->layout_constraints(0);
    EXPECT_EQ(backend->measurer.calls, calls);
    // However many texts come by, at most two generations are kept.
    TextStyle style{"Pretendard", 14, 400};
    for (std::size_t i = 0; i < 3 * TextMeasureCache::kGeneration; ++i)
        backend->text_cache().advance(nullptr, backend->measurer, std::to_string(i), style);
    EXPECT_LE(backend->text_cache().size(), 2 * TextMeasureCache::kGeneration);
}

// A measurer that shows only the first 16 bytes of a text.
struct ShortSightedMeasurer : FakeTextMeasurer {
    std::string_view measured_part(std::string_view text) const override { return text.substr(0, 16); }
};

// The cache asks for and keeps a text by the part its measurer reads: texts alike there are
// measured once, however long; each other text, font or width is measured once; and an entry of
// the previous generation comes back without being measured again.
TEST(TextMeasure, ATextIsAskedForAndKeptByThePartItsMeasurerReads) {
    ShortSightedMeasurer m;
    TextMeasureCache cache;
    const TextStyle style{"Pretendard", 10, 400};
    const std::string part(16, 'a');  // 16 code points at 5 px; 8 a line at 40 px, 15 px high
    const std::string huge = part + std::string(1 << 20, 'x');
    EXPECT_EQ(cache.advance(nullptr, m, huge, style), 80.0f);
    EXPECT_EQ(cache.advance(nullptr, m, part + " another ending", style), 80.0f);
    EXPECT_EQ(cache.advance(nullptr, m, part, style), 80.0f);
    EXPECT_EQ(cache.height(nullptr, m, huge, style, 40, true), 30.0f);
    EXPECT_EQ(cache.height(nullptr, m, part, style, 40, true), 30.0f);
    EXPECT_EQ(m.calls, 2u);
    struct Ask {
        const char* what;
        std::string text;
        TextStyle style;
        float width;  // -1: the advance
    };
    const Ask others[] = {
        {"another start", "b" + huge, style, -1},
        {"another family", huge, {"Other", 10, 400}, -1},
        {"another size", huge, {"Pretendard", 12, 400}, -1},
        {"another weight", huge, {"Pretendard", 10, 700}, -1},
        {"another width", huge, style, 50},
    };
    for (const Ask& a : others) {
        SCOPED_TRACE(a.what);
        const auto ask = [&] {
            return a.width < 0 ? cache.advance(nullptr, m, a.text, a.style) : cache.height(nullptr, m, a.text, a.style, a.width, true);
        };
        const std::size_t before = m.calls;
        const float answer = ask();
        EXPECT_EQ(m.calls, before + 1);
        EXPECT_EQ(ask(), answer);
        EXPECT_EQ(m.calls, before + 1);
    }
    for (std::size_t i = 0; i < TextMeasureCache::kGeneration; ++i) cache.advance(nullptr, m, std::to_string(i), style);
    const std::size_t before = m.calls;
    EXPECT_EQ(cache.advance(nullptr, m, huge, style), 80.0f);
    EXPECT_EQ(m.calls, before);
}

TEST(TextMeasure, AOneLineTextIsOneLineHighWhateverItSaysAndEachFontIsMeasuredOnce) {
    TestWindow w;
    auto backend = w.backend();
    Page& p = w.page();
    Property<LayoutConstraints> height;
    bind(height, [&] { return measure_text(p, p.title, Orientation::Vertical); });
    p.title.font_size.set(14);
    EXPECT_EQ(height.get().preferred, 21.0f);
    EXPECT_EQ(backend->measurer.line_height_calls, 1u);
    // Another text or width leaves the height as it was: what read it stays valid.
    p.title.text.set("훨씬 더 긴 제목이지만 한 줄");
    p.title.width.set(10);
    EXPECT_FALSE(height.binding()->dirty());
    // Another size is another line, measured once per font whichever text asks.
    p.title.font_size.set(20);
    EXPECT_TRUE(height.binding()->dirty());
    EXPECT_EQ(height.get().preferred, 30.0f);
    p.title.font_size.set(14);
    EXPECT_EQ(height.get().preferred, 21.0f);
    p.title.text.set("");
    EXPECT_EQ(measure_text(p, p.title, Orientation::Vertical).preferred, 21.0f);
    EXPECT_EQ(backend->measurer.line_height_calls, 2u);

    // A wrapping text's height does follow its text.
    w.state().notice.set("abc");
    w.update();
    auto* hint = static_cast<Hint*>(w.instance(0, 0).peek());
    Property<LayoutConstraints> wrapped;
    bind(wrapped, [&] { return measure_text(*hint, hint->text, Orientation::Vertical); });
    EXPECT_EQ(wrapped.get().preferred, 15.0f);
    w.state().notice.set(std::string(30, 'x'));  // 20 per line at 100 wide
    EXPECT_EQ(wrapped.get().preferred, 30.0f);
}

// A popup tree: a popup window holding one text.
struct Menu : TreeKind<Menu> {
    PopupWindowItem window;
    TextItem text;
    static constexpr auto nodes() { return std::array{item<&Menu::window>(0), item<&Menu::text>(1)}; }
};

TEST(Popup, ReopeningClosesTheOldOneFirst) {
    TestWindow w;
    PopupKeeper keeper;
    auto backend = w.backend();
    auto pos = [] { return std::pair{0.0f, 44.0f}; };
    std::uint64_t first = open_popup<Menu>(keeper, w.page(), &w.page().box, WeakItem{w.root.downgrade(), 3}, pos);
    EXPECT_NE(first, 0u);
    TreeWeak first_tree = backend->popups.at(first).instance.downgrade();
    WeakItem parent;
    first_tree.peek()->table()->parent_item(first_tree.peek(), parent);
    EXPECT_EQ(parent.index, 0u);
    std::uint64_t second = open_popup<Menu>(keeper, w.page(), &w.page().box, WeakItem{w.root.downgrade(), 3}, pos);
    EXPECT_NE(second, first);
    EXPECT_EQ(backend->closed_popups, 1);
    EXPECT_FALSE(first_tree.alive());
    EXPECT_EQ(backend->popups.size(), 1u);
    EXPECT_EQ(backend->popups.at(second).position(), (std::pair{0.0f, 44.0f}));
    close_popup(keeper, w.page());
    EXPECT_TRUE(backend->popups.empty());
    EXPECT_EQ(keeper.id, 0u);
}

}  // namespace
}  // namespace mirevox::ui::testing
