#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/test_trees.h"
#include "ui/structure/layout_rules.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {
namespace {

using Words = std::vector<std::string>;

// What the measures were asked, in order.
struct Asked {
    Words estimated, measured;
};
Asked asked;

// A word is 10 high per letter at width 100 (twice as high at 50); it stands in at one letter.
float height_of(const std::string& word, float width) { return 10.0f * static_cast<float>(word.size()) * 100 / width; }
constexpr float kStandIn = 10;

template <MeasureOrder Order, std::size_t PerRound>
struct WordMeasure {
    using Row = std::string;
    using Memo = float;
    using Context = MeasureContext;
    static void estimate(const Row& word, Memo& height, const Context&) {
        asked.estimated.push_back(word);
        height = kStandIn;
    }
    static void measure(const Row& word, Memo& height, const Context& c) {
        asked.measured.push_back(word);
        height = height_of(word, c.width);
    }
    static constexpr MeasureOrder order = Order;
    static constexpr std::size_t per_round = PerRound;
};

// A row's measure may read only the row, its memo and the context: a measure that reads anything
// else, or is no plain function, is no list measure.
struct ReadsAPage {
    using Row = std::string;
    using Memo = float;
    using Context = MeasureContext;
    static void estimate(const Row&, Memo&, const Context&);
    static void measure(const Row&, Memo&, const Context&, const TreeInstance& page);
    static constexpr MeasureOrder order = MeasureOrder::TopFirst;
};
struct MeasuresAsAMember {
    using Row = std::string;
    using Memo = float;
    using Context = MeasureContext;
    static void estimate(const Row&, Memo&, const Context&);
    void measure(const Row&, Memo&, const Context&);
    static constexpr MeasureOrder order = MeasureOrder::TopFirst;
};
static_assert(ListMeasure<WordMeasure<MeasureOrder::TopFirst, 1>>);
static_assert(!ListMeasure<ReadsAPage>);
static_assert(!ListMeasure<MeasuresAsAMember>);

// A model that keeps no revisions.
struct PlainWords : Model<std::string> {
    Words words;
    std::size_t count() const override { return words.size(); }
    std::optional<std::string> row_at(std::size_t i) const override {
        return i < words.size() ? std::optional<std::string>(words[i]) : std::nullopt;
    }
};

// A list follows its model by the rows' revisions: only the rows written since the last follow are
// estimated again (and stand in until measured), every row when the context or the model changed;
// each follow measures a round of the rows standing in, the newest first. Whatever happened, each
// memo is its row's measure, or its stand-in while it stands in.
TEST(MeasuredList, FollowsTheRowsWrittenSinceTheLastFollowAndMeasuresThemOverRounds) {
    MeasuredList<WordMeasure<MeasureOrder::NewestFirst, 2>> list;
    auto model = std::make_shared<VectorModel<std::string>>();
    ModelHandle<std::string> handle = model;
    float width = 100;
    auto plain = std::make_shared<PlainWords>();
    plain->words = {"p", "qq", "r"};
    struct Step {
        const char* what;
        std::function<void()> change;
        Words estimated, measured;
        std::size_t standing_in;
    } const steps[] = {
        {"a first fill: every row stands in; a round measures the newest",
         [&] { model->sync({"a", "bb", "ccc", "dddd", "eeeee"}); }, {"a", "bb", "ccc", "dddd", "eeeee"},
         {"eeeee", "dddd"}, 3},
        {"nothing written: the next round", [] {}, {}, {"ccc", "bb"}, 1},
        {"the last round", [] {}, {}, {"a"}, 0},
        {"nothing written, nothing read", [] {}, {}, {}, 0},
        {"a row edited in place", [&] { model->edit_row(2, [](std::string& w) { w += "!"; }); }, {"ccc!"}, {"ccc!"}, 0},
        {"a row added", [&] { model->push_back("ff"); }, {"ff"}, {"ff"}, 0},
        {"equal rows synced", [&] { model->sync({"a", "bb", "ccc!", "dddd", "eeeee", "ff"}); }, {}, {}, 0},
        {"a row rewritten by a sync", [&] { model->sync({"a", "BB", "ccc!", "dddd", "eeeee", "ff"}); }, {"BB"},
         {"BB"}, 0},
        {"a row removed at the end", [&] { model->remove(5); }, {}, {}, 0},
        {"a row removed at the top: every place holds another row", [&] { model->remove(0); },
         {"BB", "ccc!", "dddd", "eeeee"}, {"eeeee", "dddd"}, 2},
        {"a row removed while others stand in", [&] { model->remove(3); }, {}, {"ccc!", "BB"}, 0},
        {"another width: every row", [&] { width = 50; }, {"BB", "ccc!", "dddd"}, {"dddd", "ccc!"}, 1},
        {"another model: every row", [&] { handle = make_model<std::string>({"x", "yy"}); }, {"x", "yy"},
         {"yy", "x"}, 0},
        {"a model without revisions: every row measured at each follow", [&] { handle = plain; }, {},
         {"p", "qq", "r"}, 0},
        {"and again", [] {}, {}, {"p", "qq", "r"}, 0},
        {"no model: no rows", [&] { handle = nullptr; }, {}, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        asked = {};
        const auto memos = list.follow(handle, {nullptr, width});
        EXPECT_EQ(asked.estimated, s.estimated);
        EXPECT_EQ(asked.measured, s.measured);
        EXPECT_EQ(list.standing_in(), s.standing_in);
        std::vector<float> want;
        for_each_row(handle, [&](std::size_t i, const std::string& w) {
            want.push_back(list.exact(i) ? height_of(w, width) : kStandIn);
        });
        EXPECT_EQ(std::vector<float>(memos.begin(), memos.end()), want);
        std::size_t exact = 0;
        list.for_each_measured([&](float) { ++exact; });
        EXPECT_EQ(exact + list.standing_in(), want.size());
    }
}

// The rows each round measures, from a list of five that arrives whole.
template <MeasureOrder Order, std::size_t PerRound>
std::vector<Words> rounds_of_five() {
    MeasuredList<WordMeasure<Order, PerRound>> list;
    const ModelHandle<std::string> words = make_model<std::string>({"a", "b", "c", "d", "e"});
    std::vector<Words> rounds;
    do {
        asked = {};
        list.follow(words, {nullptr, 100});
        rounds.push_back(asked.measured);
    } while (list.standing_in() > 0);
    return rounds;
}

TEST(MeasuredList, ARoundTakesItsShareInTheListsOrder) {
    struct Case {
        const char* what;
        std::vector<Words> rounds;
        std::vector<Words> want;
    } const cases[] = {
        {"a conversation, from its newest line", rounds_of_five<MeasureOrder::NewestFirst, 2>(),
         {{"e", "d"}, {"c", "b"}, {"a"}}},
        {"a list read from its top", rounds_of_five<MeasureOrder::TopFirst, 2>(), {{"a", "b"}, {"c", "d"}, {"e"}}},
        {"a round larger than the list", rounds_of_five<MeasureOrder::TopFirst, kRowsPerRound>(),
         {{"a", "b", "c", "d", "e"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rounds, c.want) << c.what;
}

// A list of words in a scroll area 100 high, laid out from the list's memos, following its newest
// word.
using BandMeasure = WordMeasure<MeasureOrder::NewestFirst, 4>;
constexpr float kShown = 100;

struct WordRow : RowTree<WordRow, std::string> {
    RectangleItem box;
    static constexpr auto nodes() { return std::array{item<&WordRow::box>(0)}; }
    void init() {}
};

struct WordList : TreeKind<WordList> {
    static constexpr bool is_root = true;
    WindowItem window;
    ScrollAreaItem area;
    RowRepeater<WordRow> rows;
    Property<ModelHandle<std::string>> words;
    Property<std::vector<LayoutConstraints>> cells;
    Property<float> content_height;
    Property<std::vector<float>> layout;
    MeasuredList<BandMeasure> list;

    static constexpr auto nodes() {
        return std::array{item<&WordList::window>(0), item<&WordList::area>(1), dynamic(2, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{repeater_node<&WordList::rows>()}; }
    void init() {
        bind_required(rows.model, *this, *this, [](WordList& l) { return l.words.get(); });
        bind_owned(cells, *this, *this, [](WordList& l) {
            std::vector<LayoutConstraints> out;
            for (float h : l.list.follow(l.words.get(), {&l, 100})) out.push_back(fixed_size(h));
            return out;
        });
        bind_owned(content_height, *this, *this,
                   [](WordList& l) { return std::max(kShown, combine_along(l.cells.get(), BoxParams{}).min); });
        bind_owned(layout, *this, *this, [](WordList& l) {
            const std::vector<LayoutConstraints>& c = l.cells.get();
            const BoxEntry group{true, static_cast<std::uint32_t>(c.size())};
            std::vector<float> out;
            solve_box(std::span(&group, 1), c, BoxParams{0, 0, 0, Alignment::Start}, l.content_height.get(), out);
            return out;
        });
        list.keep_instances(rows, *this, [](WordList& l) {
            return rows_around_view(RowsLayout::Stacked, l.layout.get(), l.cells.get().size(), l.area.viewport_y.get(),
                                    kShown);
        });
        follow_newest(area.viewport_y, *this, [](WordList& l) { return kShown - l.content_height.get(); });
    }
    float row_y(std::size_t i) const { return group_at(layout.get(), 0, i); }
    float row_height(std::size_t i) const { return group_at(layout.get(), 1, i); }
};

struct WordWindow {
    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    WordWindow() {
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = std::make_shared<HeadlessContext>();
        root = create_root<WordList>(globals);
    }
    WordList& list() { return *static_cast<WordList*>(root.get()); }
    void update() { root.table()->update_dynamic_nodes(root.get()); }
    // A turn of the event loop: what was asked to run once the work at hand is done, then the
    // update before the next frame.
    void turn() {
        auto backend = std::static_pointer_cast<HeadlessBackend>(*shared_window_handle(*globals));
        std::vector<std::function<void()>> now = std::move(backend->later);
        backend->later.clear();
        for (auto& fn : now) fn();
        update();
    }
    std::vector<std::size_t> with_instance() {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < list().rows.count(); ++i)
            if (list().rows.instance_at(i) != nullptr) out.push_back(i);
        return out;
    }
    // Where a row stands in the viewport.
    float top_in_view(std::size_t i) { return list().row_y(i) + list().area.viewport_y.get(); }
    float bottom_in_view(std::size_t i) { return top_in_view(i) + list().row_height(i); }
};

Words words(std::size_t n, std::size_t from = 0) {
    Words out;
    for (std::size_t i = from; i < from + n; ++i) out.push_back(std::string(1 + i % 5, 'w'));
    return out;
}

// A long list that arrives whole: only the rows around the viewport have an instance, each of them
// measured at once (the stand-ins above them moving the band); the others are measured a round a
// turn, newest first; then every row stands where its own measure puts it.
TEST(MeasuredList, KeepsMeasuredInstancesAroundTheViewportAndMeasuresTheRestOverTurns) {
    WordWindow w;
    WordList& l = w.list();
    w.update();
    EXPECT_TRUE(w.with_instance().empty());
    EXPECT_EQ(l.area.viewport_y.get(), 0.0f);

    asked = {};
    l.words.set(make_model<std::string>(words(300)));
    w.update();
    const std::vector<std::size_t> kept = w.with_instance();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), 299u);
    EXPECT_LT(kept.size(), 20u) << "a viewport above and below what shows";
    for (std::size_t i : kept) EXPECT_TRUE(l.list.exact(i)) << i;
    EXPECT_FLOAT_EQ(w.bottom_in_view(299), kShown) << "the newest word at the bottom";
    EXPECT_LT(w.top_in_view(kept.front()), -kShown + 50);
    const std::size_t first_turn = asked.measured.size();
    EXPECT_LE(first_turn, kept.size() + BandMeasure::per_round) << "the band's rows and a round, not the list";
    EXPECT_GT(l.list.standing_in(), 0u);

    int turns = 0;
    for (; l.list.standing_in() > 0 && turns < 200; ++turns) {
        asked = {};
        const std::size_t before = l.list.standing_in();
        w.turn();
        EXPECT_EQ(before - l.list.standing_in(), std::min(before, BandMeasure::per_round)) << "turn " << turns;
        EXPECT_FLOAT_EQ(w.bottom_in_view(299), kShown) << "turn " << turns;
    }
    EXPECT_EQ(turns, static_cast<int>((300 - first_turn + 3) / 4));
    const Words all = words(300);
    float y = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_FLOAT_EQ(l.row_y(i), y) << i;
        y += height_of(all[i], 100);
    }
    asked = {};
    w.turn();
    EXPECT_TRUE(asked.measured.empty()) << "nothing left to measure, no more rounds";
}

// The offset follows the newest word until the user scrolls; it follows again once scrolled back
// to the bottom, or when the content fits the viewport again.
TEST(MeasuredList, FollowsTheNewestLineUntilTheUserScrollsAway) {
    WordWindow w;
    WordList& l = w.list();
    auto model = std::make_shared<VectorModel<std::string>>(words(40));
    l.words.set(model);
    w.update();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool newest_at_bottom;
        std::optional<float> offset;
    } const steps[] = {
        {"a word added is followed", [&] { model->push_back("wwww"); }, true, {}},
        {"a word grows", [&] { model->edit_row(40, [](std::string& s) { s += "ww"; }); }, true, {}},
        {"scrolled up", [&] { l.area.viewport_y.set(-200); }, false, -200.0f},
        {"a word added while scrolled up keeps the view", [&] { model->push_back("w"); }, false, -200.0f},
        {"scrolled past the top: held at the top", [&] { l.area.viewport_y.set(50); }, false, 0.0f},
        {"the top rows have instances", [] {}, false, 0.0f},
        {"scrolled back down to the bottom end", [&] { l.area.viewport_y.set(-1e9f); }, true, {}},
        {"and followed again", [&] { model->push_back("www"); }, true, {}},
        {"scrolled up again", [&] { l.area.viewport_y.set(-10); }, false, -10.0f},
        {"content that fits again (a new session)", [&] { model->sync({"w", "ww"}); }, false, 0.0f},
        {"followed again once it does not", [&] { model->sync(words(50)); }, true, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        w.update();
        while (l.list.standing_in() > 0) w.turn();
        const std::size_t newest = l.list.memos().size() - 1;
        EXPECT_EQ(w.bottom_in_view(newest) == kShown, s.newest_at_bottom);
        if (s.offset) {
            EXPECT_FLOAT_EQ(l.area.viewport_y.get(), *s.offset);
        }
        // Instances are kept for what shows, wherever it is scrolled to.
        const std::vector<std::size_t> kept = w.with_instance();
        ASSERT_FALSE(kept.empty());
        EXPECT_LE(w.top_in_view(kept.front()), 0.0f);
        EXPECT_GE(w.bottom_in_view(kept.back()), std::min(kShown, w.bottom_in_view(newest)));
    }
}

}  // namespace
}  // namespace mirevox::ui
