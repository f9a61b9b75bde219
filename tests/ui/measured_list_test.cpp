#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Whatever happens to a model between two follows, a follower restates exactly the rows whose
// revision changed (every row of another model, or after it forgot), and a tally kept by it counts
// the rows as they are: whether the model names the rows written, or has let its record of them
// go, or moved rows (then every revision is looked at).
TEST(RowFollower, RestatesEveryRowWrittenSinceTheLastFollowAndNoOther) {
    using Model = VectorModel<std::string>;
    auto model = std::make_shared<Model>(Words{"a", "bb", "c"});
    ModelHandle<std::string> handle = model;
    RowFollower follower;
    RowTally<std::string, 3> tally;
    const auto length = [](const std::string& w) { return std::min<std::size_t>(w.size(), 3) - 1; };
    std::vector<std::uint64_t> followed;  // each row's revision at the last follow
    auto plain = std::make_shared<PlainWords>();
    plain->words = {"p", "qq"};
    struct Step {
        const char* what;
        std::function<void()> change;
    } const steps[] = {
        {"the first follow", [] {}},
        {"nothing written", [] {}},
        {"a row edited", [&] { model->edit_row(1, [](std::string& w) { w += "b"; }); }},
        {"a row edited twice, another set", [&] {
             model->edit_row(0, [](std::string& w) { w += "a"; });
             model->set_row_data(2, "cc");
             model->edit_row(0, [](std::string& w) { w += "a"; });
         }},
        {"rows added at the end", [&] {
             model->push_back("d");
             model->push_back("eee");
         }},
        {"more writes than the model keeps", [&] {
             // The one write to the last row is among those let go.
             for (int k = 0; k < 500; ++k)
                 model->set_row_data(k == 0 ? 4 : static_cast<std::size_t>(k % 4), std::string(1 + k % 3, 'x'));
         }},
        {"a row removed at the top", [&] { model->remove(0); }},
        {"a row inserted, then one written", [&] {
             model->insert(1, "i");
             model->edit_row(3, [](std::string& w) { w += "!"; });
         }},
        {"synced, one rewritten and one added at the end", [&] {
             Words rows = model->rows();
             rows[2] = "zz";
             rows.push_back("y");
             model->sync(rows);
         }},
        {"rows removed at the end", [&] { model->sync({model->rows()[0], model->rows()[1]}); }},
        {"no model", [&] { handle = nullptr; }},
        {"the same model again", [&] { handle = model; }},
        {"another model", [&] { handle = make_model<std::string>({"m", "nnn"}); }},
        {"a model without revisions: not followed", [&] { handle = plain; }},
        {"the first model again", [&] { handle = model; }},
        {"forgotten", [&] { follower.forget(); }},
    };
    const void* last_model = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const bool forgot = std::string(step.what) == "forgotten";
        std::vector<std::size_t> restated, want;
        const bool followed_model = follower.follow(handle, [&](std::size_t i) { restated.push_back(i); });
        const auto revisions = handle ? handle->row_revisions() : std::nullopt;
        if (revisions) {
            for (std::size_t i = 0; i < revisions->size(); ++i)
                if (forgot || handle.get() != last_model || i >= followed.size() || followed[i] != (*revisions)[i])
                    want.push_back(i);
            followed.assign(revisions->begin(), revisions->end());
        }
        last_model = revisions ? handle.get() : nullptr;
        EXPECT_EQ(followed_model, revisions.has_value());
        std::sort(restated.begin(), restated.end());
        EXPECT_EQ(restated, want);

        std::array<std::size_t, 3> counted{};
        for_each_row(handle, [&](std::size_t, const std::string& w) { ++counted[length(w)]; });
        EXPECT_EQ(tally.count(handle, +length), counted);
    }
}

// A kept stack places its rows as the box solves them whole, after every change, to the bit:
// from the first changed row on, while no row can take another size and the rows start the box;
// solved whole otherwise. A change that moves no row keeps the places (nothing reads them again).
TEST(StackedRows, PlacesTheRowsAsTheBoxSolvesThemAfterEveryChange) {
    // Sizes that no float holds exactly: summed in another order they would place rows elsewhere.
    const auto row = [](float size) {
        LayoutConstraints c;
        c.min = c.preferred = size;
        return c;
    };
    const BoxParams start{2.1f, 0.3f, 90, Alignment::Start};
    LayoutConstraints stretchy = row(7.7f);
    stretchy.stretch = 1;
    LayoutConstraints roomy = row(9.9f);
    roomy.preferred = 12.2f;  // may shrink to its min
    std::vector<LayoutConstraints> cells;
    StackedRows stack;
    StackedRows::Ref last;
    struct Step {
        const char* what;
        std::function<std::size_t()> change;  // answers the first row changed
        BoxParams params;
        bool moved;
    } const steps[] = {
        {"the first rows",
         [&] {
             for (int i = 0; i < 40; ++i) cells.push_back(row(10.1f + static_cast<float>(i % 7) / 3));
             return 0;
         },
         start, true},
        {"the last row grows", [&] { return cells.back() = row(33.3f), cells.size() - 1; }, start, true},
        {"the last row changes but keeps its size",
         [&] { return cells.back().max = 500, cells.size() - 1; }, start, false},
        {"rows added at the end", [&] { return cells.push_back(row(0.7f)), cells.push_back(row(1e-3f)), cells.size() - 2; },
         start, true},
        {"a row in the middle", [&] { return cells[17] = row(1.0f / 3), std::size_t{17}; }, start, true},
        {"rows gone from the end", [&] { return cells.resize(30), cells.size(); }, start, true},
        {"a row that stretches: solved whole", [&] { return cells[5] = stretchy, std::size_t{5}; }, start, true},
        {"and one that may shrink", [&] { return cells[6] = roomy, std::size_t{6}; }, start, true},
        {"neither any more", [&] { return cells[5] = cells[6] = row(4.4f), std::size_t{5}; }, start, true},
        {"rows centred: solved whole", [] { return std::size_t{30}; }, BoxParams{2.1f, 0.3f, 90, Alignment::Center}, true},
        {"back at the start", [] { return std::size_t{30}; }, start, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::size_t from = s.change();
        const StackedRows::Ref before = last;
        const RowSpans places_before = last.rows ? last.spans(1000) : RowSpans{};
        last = stack.restack(cells.size(), from, s.params, [&](std::size_t i) { return cells[i]; });
        EXPECT_EQ(last.count(), cells.size());
        EXPECT_EQ(last.min_length(), combine_along(cells, s.params).min);
        for (float size : {0.0f, 200.0f, 1000.0f, 1e6f}) {
            const RowSpans kept = last.spans(size);
            const RowSpans solved = stack_rows(cells, s.params, size);
            ASSERT_EQ(std::vector<float>(kept.floats().begin(), kept.floats().end()), solved.cells) << "at " << size;
        }
        EXPECT_NE(last, before);
        EXPECT_EQ(!(last.spans(1000) == places_before), s.moved);
    }
}

TEST(WidestRows, AnswersTheWidestAsTheRowsAcrossCombineAfterEveryChange) {
    std::vector<float> widths;
    WidestRows widest;
    struct Step {
        const char* what;
        std::function<std::size_t()> change;  // answers the first row changed
    } const steps[] = {
        {"no rows", [] { return std::size_t{0}; }},
        {"the first rows", [&] { return widths = {120, 333.5f, 90, 333.5f, 12}, std::size_t{0}; }},
        {"one of the two widest narrows", [&] { return widths[1] = 40, std::size_t{1}; }},
        {"the other, from the end on", [&] { return widths[3] = 10, std::size_t{3}; }},
        {"a wider row at the end", [&] { return widths.push_back(560), widths.size() - 1; }},
        {"and gone again", [&] { return widths.pop_back(), widths.size(); }},
        {"a width that is not a number", [&] { return widths[2] = std::nanf(""), std::size_t{2}; }},
        {"no width above nothing", [&] { return widths = {-3, -0.0f}, std::size_t{0}; }},
        {"none left", [&] { return widths.clear(), std::size_t{0}; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::size_t from = s.change();
        std::vector<LayoutConstraints> cells(widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) cells[i].min = cells[i].preferred = widths[i];
        const float answer = widest.rewiden(widths.size(), from, [&](std::size_t i) { return widths[i]; });
        EXPECT_EQ(answer, combine_across(cells, BoxParams{}).preferred);
        EXPECT_EQ(answer, combine_across(cells, BoxParams{}).min);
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
