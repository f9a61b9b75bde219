#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "ui/structure/box.h"
#include "ui/structure/layout_rules.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/text_measure.h"

namespace mirevox::ui {
namespace {

LayoutConstraints lc(float min, float pref, float max, float stretch) {
    LayoutConstraints c;
    c.min = min;
    c.preferred = pref;
    c.max = max;
    c.stretch = stretch;
    return c;
}

struct CombineCase {
    std::vector<LayoutConstraints> cells;
    BoxParams params;
    LayoutConstraints along;
    LayoutConstraints across;
};

TEST(BoxLayout, CombinationRules) {
    const std::vector<CombineCase> cases{
        // Two cells, spacing 4, paddings 8 + 8: along sums plus 4 + 16; across takes extremes plus 16.
        {{lc(10, 20, 30, 1), lc(5, 50, 40, 0)},
         {4, 8, 8, Alignment::Stretch},
         lc(15 + 20, 20 + 40 + 20, 70 + 20, 1),
         lc(10 + 16, 30 + 16, 30 + 16, 0)},
        // A preferred below its min counts as the min; a max below the sum of mins is raised to it.
        {{lc(30, 10, 35, 0.5f), lc(20, 25, 5, 0.5f)},
         {0, 0, 0, Alignment::Start},
         lc(50, 30 + 20, 50, 1),
         lc(30, 30, 30, 0.5f)},
        // Across: the smallest max below the largest min becomes that min.
        {{lc(0, 100, 50, 2), lc(60, 0, 200, 3)}, {}, lc(60, 50 + 60, 250, 5), lc(60, 60, 60, 2)},
        // No cells: only the paddings.
        {{}, {4, 3, 2, Alignment::Stretch}, lc(5, 5, 5, 0), lc(5, 5, kMaxFloat + 5, 0)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        LayoutConstraints along = combine_along(c.cells, c.params);
        LayoutConstraints across = combine_across(c.cells, c.params);
        for (auto [got, want] : {std::pair{along, c.along}, std::pair{across, c.across}}) {
            EXPECT_FLOAT_EQ(got.min, want.min);
            EXPECT_FLOAT_EQ(got.preferred, want.preferred);
            EXPECT_FLOAT_EQ(got.max, want.max);
            EXPECT_FLOAT_EQ(got.stretch, want.stretch);
            EXPECT_EQ(got.max_pct, 100);
            EXPECT_EQ(got.min_pct, 0);
        }
    }
}

TEST(BoxLayout, FreeSpaceSharedByStretchWithinMax) {
    std::vector<float> out(6);
    // 300 wide, cells at preferred 50 + 50 + 50: 150 spare, stretch 1 : 2 : 0, the second capped at 100.
    solve_along(std::vector{lc(0, 50, 1000, 1), lc(0, 50, 100, 2), lc(0, 50, 1000, 0)}, {}, 300, out);
    EXPECT_EQ(out, (std::vector<float>{0, 150, 150, 100, 250, 50}));
    // Every stretch 0 with alignment stretch: equal shares.
    solve_along(std::vector{lc(0, 10, 1000, 0), lc(0, 20, 1000, 0)}, {10, 5, 5, Alignment::Stretch}, 100, out);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{5, 35, 50, 45}));
    // Alignment centre keeps preferred sizes and centres the rest.
    solve_along(std::vector{lc(0, 10, 1000, 0), lc(0, 20, 1000, 0)}, {0, 0, 0, Alignment::Center}, 100, out);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{35, 10, 45, 20}));
    // Too little room: shrink toward the mins by stretch, never below.
    solve_along(std::vector{lc(40, 60, 100, 1), lc(10, 60, 100, 1)}, {}, 80, out);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{0, 40, 40, 40}));
}

TEST(BoxLayout, RepeatedGroupPositionsAndIndices) {
    // A column: a static header 20 high, then a group of three rows 30 high, then a footer 10 high.
    std::vector<BoxEntry> entries{{false, 1}, {true, 3}, {false, 1}};
    auto row = lc(30, 30, 30, 0);
    std::vector<LayoutConstraints> cells{lc(20, 20, 20, 0), row, row, row, lc(10, 10, 10, 0)};
    std::vector<float> out;
    solve_box(entries, cells, {4, 6, 6, Alignment::Start}, 500, out);
    ASSERT_EQ(out.size(), 6u + 6u);
    EXPECT_EQ(out[0], 6);  // header y
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 6);  // where the rows' positions start
    EXPECT_EQ(out[3], 7);  // and their sizes
    EXPECT_EQ(out[4], 6 + 20 + 4 + 3 * 34);  // footer y
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(group_at(out, 2, i), 30 + 34.0f * static_cast<float>(i));
        EXPECT_EQ(group_at(out, 3, i), 30);
    }
    EXPECT_EQ(group_at(out, 2, 3), 0);  // past the last row

    // An empty group points past the end: every read is 0.
    std::vector<BoxEntry> none{{false, 1}, {true, 0}};
    solve_box(none, std::vector{lc(20, 20, 20, 0)}, {}, 100, out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(group_at(out, 2, 0), 0);
}

TEST(BoxLayout, IndexReadsSaturate) {
    EXPECT_EQ(to_index(-3.0f), 0u);
    EXPECT_EQ(to_index(NAN), 0u);
    EXPECT_EQ(to_index(2.9f), 2u);
    EXPECT_EQ(to_index(kMaxFloat), UINT64_MAX);
    EXPECT_EQ(to_index(INFINITY), UINT64_MAX);
    EXPECT_EQ(add_saturating(UINT64_MAX - 1, 5), UINT64_MAX);
    std::vector<float> cache{1.0f, kMaxFloat, NAN, 7.0f, -4.0f};
    EXPECT_EQ(group_at(cache, 1, 0), 0);  // a huge start lies past the end, no wrap-around
    EXPECT_EQ(group_at(cache, 1, UINT64_MAX), 0);
    EXPECT_EQ(group_at(cache, 2, 0), 1.0f);  // not-a-number start reads from 0
    EXPECT_EQ(group_at(cache, 4, 0), 1.0f);  // a negative start reads from 0
    EXPECT_EQ(group_at(cache, 0, 1), 7.0f);  // cache[1 + 2]
    EXPECT_EQ(result_at(cache, 5), 0);
}

TEST(Clamp, ReportedConstraintsAndFixedSizes) {
    LayoutConstraints c{INFINITY, 150, -5, -1, -2, 3};
    LayoutConstraints r = clamp_reported(c);
    EXPECT_EQ(r, (LayoutConstraints{kMaxFloat, 100, 0, 0, 0, 1}));
    LayoutConstraints n = clamp_reported(LayoutConstraints{NAN, NAN, NAN, NAN, NAN, NAN});
    EXPECT_EQ(n, (LayoutConstraints{kMaxFloat, 100, 0, 0, 0, 1}));
    LayoutConstraints f = with_fixed(LayoutConstraints{}, 60);
    EXPECT_EQ(f.min, 60);
    EXPECT_EQ(f.max, 60);
}

// The small rules every page shares: one copy each, the same answer for every caller.
TEST(LayoutRules, LengthsHeldAndNeverNegative) {
    struct Case {
        float in, lo, hi;
        float held;
    };
    const Case held_cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10},
        {5, 8, 4, 8},      // a max below the min counts as the min
        {NAN, 2, 10, 2},   // not a number: the min
    };
    for (const Case& c : held_cases) EXPECT_EQ(held(c.in, c.lo, c.hi), c.held) << c.in << " in " << c.lo << ".." << c.hi;

    struct Length {
        float in, out;
    };
    const Length lengths[] = {{3.5f, 3.5f}, {0, 0}, {-2, 0}, {-kMaxFloat, 0}, {NAN, 0}, {INFINITY, INFINITY}, {-INFINITY, 0}};
    for (const Length& l : lengths) EXPECT_EQ(non_negative(l.in), l.out) << l.in;
    EXPECT_TRUE(std::signbit(non_negative(-0.0f)));  // negative zero passes as it is, as it always did
}

TEST(LayoutRules, FixedCellsAndNamedSpans) {
    const LayoutConstraints f = fixed_size(36);
    EXPECT_EQ(f, (LayoutConstraints{36, 100, 36, 0, 36, 0}));
    EXPECT_EQ(fixed_size(12, 1), (LayoutConstraints{12, 100, 12, 0, 12, 1}));

    // A named span per cell, exactly the pairs of the float list; a size below 0 solves as 0.
    struct Three {
        Span a, b, c;
        bool operator==(const Three&) const = default;
    };
    LayoutConstraints grow;
    grow.preferred = 10;
    grow.stretch = 1;
    const std::array cells{fixed_size(20), grow, fixed_size(30)};
    const Box<Three, &Three::a, &Three::b, &Three::c> box{{4, 8, 2, Alignment::Stretch}};
    const auto solve = [&](float size) { return box.solve({cells[0], cells[1], cells[2]}, size); };
    for (float size : {100.0f, 40.0f, 0.0f, -7.0f, NAN}) {
        const Three spans = solve(size);
        const std::vector<float> pairs = solve_cells(cells, box.params, size);
        const std::array<Span, 3> named{spans.a, spans.b, spans.c};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(named[i], (Span{pairs[2 * i], pairs[2 * i + 1]})) << "cell " << i << " at " << size;
    }
    // 100 - 10 of paddings - 8 of gaps - 50 fixed for the growing cell.
    EXPECT_EQ(solve(100), (Three{{8, 20}, {32, 32}, {68, 30}}));
    EXPECT_EQ(solve(-7), solve(0));
    EXPECT_EQ(solve(NAN), solve(0));  // not a number: no room at all
}

// A column declared once: a heading, a run of rows and a footer.
struct TestColumn {
    Span head;
    std::vector<Span> rows;
    Span foot;
    bool operator==(const TestColumn&) const = default;
};
using TestBox = Box<TestColumn, &TestColumn::head, &TestColumn::rows, &TestColumn::foot>;
constexpr TestBox kTestColumn{{4, 6, 6, Alignment::Start}};
static_assert(TestBox::index_of<&TestColumn::head>() == 0 && TestBox::index_of<&TestColumn::foot>() == 2);

TEST(DeclaredBox, NamedCellsAbsentCellsAndRuns) {
    const LayoutConstraints head = fixed_size(20), row = fixed_size(30), foot = fixed_size(10);
    struct Case {
        const char* name;
        TestBox::Cells cells;
        float size;
        TestColumn want;
    };
    const std::vector<Case> cases{
        {"every cell, three rows", {head, BoxCell::rows({row, row, row}), foot}, 500,
         {{6, 20}, {{30, 30}, {64, 30}, {98, 30}}, {132, 10}}},
        // An absent cell takes no room and no gap; its span is empty.
        {"no heading", {BoxCell(), BoxCell::rows({row, row}), foot}, 500, {{}, {{6, 30}, {40, 30}}, {74, 10}}},
        {"heading shown_if false", {BoxCell::shown_if(false, head), BoxCell::rows({row}), foot}, 500,
         {{}, {{6, 30}}, {40, 10}}},
        {"no rows", {head, BoxCell::rows({}), foot}, 500, {{6, 20}, {}, {30, 10}}},
        {"nothing", {BoxCell(), BoxCell::rows({}), BoxCell()}, 500, {}},
        // Too little room: a row that may shrink does, never below its min (12); the rest overflows.
        {"squeezed", {head, BoxCell::rows({LayoutConstraints{100, 100, 12, 0, 40, 1}}), foot}, 60,
         {{6, 20}, {{30, 12}}, {46, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kTestColumn.solve(c.cells, c.size), c.want);
        // What the box reports is the toolkit's rule over the shown cells only.
        std::vector<LayoutConstraints> shown;
        for (const BoxCell& cell : c.cells) shown.insert(shown.end(), cell.flat().begin(), cell.flat().end());
        EXPECT_EQ(kTestColumn.along(c.cells), combine_along(shown, kTestColumn.params));
        EXPECT_EQ(kTestColumn.across(c.cells), combine_across(shown, kTestColumn.params));
    }
    // A size below 0 or not a number solves as no room at all.
    const TestBox::Cells grow{head, BoxCell::rows({LayoutConstraints{kMaxFloat, 100, 0, 0, 40, 1}}), foot};
    EXPECT_EQ(kTestColumn.solve(grow, -7), kTestColumn.solve(grow, 0));
    EXPECT_EQ(kTestColumn.solve(grow, NAN), kTestColumn.solve(grow, 0));
    EXPECT_EQ(kTestColumn.solve(grow, 0).rows, (std::vector<Span>{{30, 0}}));
    // Rows read by index: nothing past either end.
    const TestColumn three = kTestColumn.solve(cases[0].cells, 500);
    EXPECT_EQ(span_at(three.rows, 2), (Span{98, 30}));
    EXPECT_EQ(span_at(three.rows, 3), Span{});
    EXPECT_EQ(span_at(three.rows, -1), Span{});
}

// A row packed against its end: cells keep their preferred widths while there is room, the room
// left goes before them; the sums of an unbounded box stay at the largest float.
TEST(DeclaredBox, PackedAtTheEndAndUnboundedSums) {
    struct Row {
        Span a, b;
        bool operator==(const Row&) const = default;
    };
    constexpr Box<Row, &Row::a, &Row::b> end{{10, 24, 20, Alignment::End}};
    EXPECT_EQ(end.solve({fixed_size(100), fixed_size(50)}, 400), (Row{{220, 100}, {330, 50}}));
    LayoutConstraints open;
    open.preferred = 10;
    const LayoutConstraints along = end.along({open, open});
    EXPECT_EQ(along.max, kMaxFloat);
    EXPECT_EQ(along.min, 54);
    EXPECT_EQ(along.preferred, 74);
}

// A font whose figures differ in width (a "1" narrower than a "0"), a colon of 3 and any other
// piece 4 per byte: with even figures every time of the same shape has the same cells.
float uneven_advance(std::string_view piece) {
    static constexpr float kFigure[] = {9, 5, 8, 8, 9, 8, 8, 7, 9, 8};
    if (piece.size() == 1 && is_figure(piece[0])) return kFigure[piece[0] - '0'];
    if (piece == ":") return 3;
    return 4.0f * static_cast<float>(piece.size());
}

TEST(EvenFigures, EveryTimeOfOneShapeHasTheSameCells) {
    struct Case {
        const char* shape;
        std::vector<const char*> times;
        std::vector<FigureCell> cells;
    };
    const Case cases[] = {
        {"minutes", {"00:00", "11:11", "10:01", "59:59", "07:48", "01:21"},
         {{0, 1, 0, 9}, {1, 2, 9, 9}, {2, 3, 18, 3}, {3, 4, 21, 9}, {4, 5, 30, 9}}},
        {"hours", {"1:00:00", "9:59:59", "1:11:11"},
         {{0, 1, 0, 9}, {1, 2, 9, 3}, {2, 3, 12, 9}, {3, 4, 21, 9}, {4, 5, 30, 3}, {5, 6, 33, 9}, {6, 7, 42, 9}}},
        // Other characters keep their own advance, a run of them as one cell.
        {"words around", {"약 12분", "약 48분"}, {{0, 4, 0, 16}, {4, 5, 16, 9}, {5, 6, 25, 9}, {6, 9, 34, 12}}},
        {"no figure", {"--:--"}, {{0, 5, 0, 20}}},
        {"empty", {""}, {}},
    };
    for (const Case& c : cases) {
        for (const char* time : c.times) {
            SCOPED_TRACE(std::string(c.shape) + " " + time);
            const std::vector<FigureCell> cells = figure_cells(time, uneven_advance);
            EXPECT_EQ(cells, c.cells);
            EXPECT_FLOAT_EQ(figures_width(cells), c.cells.empty() ? 0 : c.cells.back().x + c.cells.back().width);
        }
    }
}

}  // namespace
}  // namespace mirevox::ui
