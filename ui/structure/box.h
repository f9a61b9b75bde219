// Declared boxes: a component names the cells of a row or a column once, in a small record of
// spans, and the box solves them into that record.
//
//   // The header across: the title, then the status badge.
//   struct HeaderLayout {
//       Span title, badge;
//       bool operator==(const HeaderLayout&) const = default;
//   };
//   constexpr Box<HeaderLayout, &HeaderLayout::title, &HeaderLayout::badge> kHeaderRow{{.spacing = 10}};
//
//   bind_owned(header_layout, *this, *this, [](P& p) {
//       return kHeaderRow.solve({title_cell(p), fixed_size(p.badge.tag_width())}, p.content_width());
//   });
//
// The members listed are the cells in the box's order (the record may hold other values beside
// them). A `Span` member is one cell, given as its constraints, or absent (`BoxCell()`, `BoxCell::shown_if`):
// an absent cell takes no room and no gap, and solves as an empty span. A `std::vector<Span>` member
// is a run of cells (`BoxCell::rows`: the rows of a repeater, the segments of a control), solved into
// one span per row. The same cells give the box's constraints along its axis (`along`) and
// across it (`across`), so a component states its box in one place for its layout and for what
// it reports to its parent.
//
// The solving is the toolkit's (`solve_along`, ui/toolkit/box_layout.h) over the shown cells in
// order; a size below 0 or not a number solves as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/stop.h"

namespace mirevox::ui {

// What a declared box is given for one of its cells: absent (the default), one cell, or a run of
// cells for a member that holds one span per row.
class BoxCell {
public:
    BoxCell() = default;
    BoxCell(const LayoutConstraints& one) : one_(one), kind_(Kind::One) {}  // NOLINT: a cell is its constraints
    static BoxCell rows(std::vector<LayoutConstraints> rows) {
        BoxCell c;
        c.rows_ = std::move(rows);
        c.kind_ = Kind::Rows;
        return c;
    }
    // One cell while `shown`, else absent.
    static BoxCell shown_if(bool shown, const LayoutConstraints& one) { return shown ? BoxCell(one) : BoxCell(); }

    bool shown() const { return kind_ == Kind::One; }
    bool is_rows() const { return kind_ == Kind::Rows; }
    // The one cell's constraints (a cell that is absent or a run of rows has none: stops).
    const LayoutConstraints& constraints() const {
        if (kind_ != Kind::One) stop("a box cell read as one cell is absent or a run of rows");
        return one_;
    }
    LayoutConstraints& constraints() {
        if (kind_ != Kind::One) stop("a box cell read as one cell is absent or a run of rows");
        return one_;
    }
    // The constraints this cell adds to the box, in order: none, one, or every row's.
    std::span<const LayoutConstraints> flat() const {
        if (kind_ == Kind::One) return {&one_, 1};
        return rows_;
    }

    bool operator==(const BoxCell&) const = default;

private:
    enum class Kind : std::uint8_t { Absent, One, Rows };
    LayoutConstraints one_{};
    std::vector<LayoutConstraints> rows_;
    Kind kind_ = Kind::Absent;
};

// The span of row i of a run (an empty span past the end or below 0).
inline Span span_at(const std::vector<Span>& spans, std::int64_t i) {
    return i >= 0 && static_cast<std::uint64_t>(i) < spans.size() ? spans[static_cast<std::size_t>(i)] : Span{};
}

namespace detail {
template <class M>
struct BoxMember;
template <class L>
struct BoxMember<Span L::*> {
    using Layout = L;
    static constexpr bool kRows = false;
};
template <class L>
struct BoxMember<std::vector<Span> L::*> {
    using Layout = L;
    static constexpr bool kRows = true;
};
}  // namespace detail

// A row or a column whose cells are the listed members of `Layout`, with its spacing, paddings
// and alignment.
template <class Layout, auto... Members>
struct Box {
    static_assert(sizeof...(Members) > 0, "a box has at least one cell");
    static_assert((std::is_same_v<typename detail::BoxMember<decltype(Members)>::Layout, Layout> && ...),
                  "a box's cells are Span or std::vector<Span> members of its layout record");

    static constexpr std::size_t kCells = sizeof...(Members);
    using Cells = std::array<BoxCell, kCells>;

    BoxParams params;

    // The place of a member among the cells (`cells[Box::index_of<&Layout::title>()]`).
    template <auto Member>
    static constexpr std::size_t index_of() {
        constexpr std::array<bool, kCells> same{member_is<Member, Members>()...};
        for (std::size_t i = 0; i < kCells; ++i)
            if (same[i]) return i;
        throw "index_of: the member is not a cell of the box";
    }

    // The box's constraints along its axis and across it, over the shown cells.
    LayoutConstraints along(const Cells& cells) const {
        return with_flat(cells, [&](std::span<const LayoutConstraints> flat) { return combine_along(flat, params); });
    }
    LayoutConstraints across(const Cells& cells) const {
        return with_flat(cells, [&](std::span<const LayoutConstraints> flat) { return combine_across(flat, params); });
    }

    // Where every cell stands in a box `size` long.
    Layout solve(const Cells& cells, float size) const {
        return with_flat(cells, [&](std::span<const LayoutConstraints> flat) {
            if constexpr (!kHasRuns) {
                std::array<float, 2 * kCells> pairs{};
                return place(cells, flat, size, std::span<float>(pairs.data(), 2 * flat.size()));
            } else {
                std::vector<float> pairs(2 * flat.size());
                return place(cells, flat, size, pairs);
            }
        });
    }

private:
    static constexpr bool kHasRuns = (detail::BoxMember<decltype(Members)>::kRows || ...);

    template <auto A, auto B>
    static constexpr bool member_is() {
        if constexpr (std::is_same_v<decltype(A), decltype(B)>) return A == B;
        else return false;
    }

    // Calls f with the shown cells' constraints in order (on the stack when the box has no runs).
    template <class F>
    static auto with_flat(const Cells& cells, F&& f) {
        if constexpr (!kHasRuns) {
            std::array<LayoutConstraints, kCells> flat{};
            std::size_t n = 0;
            for (const BoxCell& c : cells)
                if (c.shown()) flat[n++] = c.constraints();
            return f(std::span<const LayoutConstraints>(flat.data(), n));
        } else {
            std::size_t n = 0;
            for (const BoxCell& c : cells) n += c.flat().size();
            std::vector<LayoutConstraints> flat;
            flat.reserve(n);
            for (const BoxCell& c : cells) flat.insert(flat.end(), c.flat().begin(), c.flat().end());
            return f(std::span<const LayoutConstraints>(flat));
        }
    }

    Layout place(const Cells& cells, std::span<const LayoutConstraints> flat, float size, std::span<float> pairs) const {
        solve_along(flat, params, size > 0 ? size : 0.0f, pairs);
        Layout out{};
        std::size_t next = 0;  // the first pair not handed out yet
        std::size_t i = 0;
        (assign<Members>(out, cells[i++], pairs, next), ...);
        return out;
    }

    template <auto Member>
    static void assign(Layout& out, const BoxCell& cell, std::span<const float> pairs, std::size_t& next) {
        const std::size_t n = cell.flat().size();
        if constexpr (detail::BoxMember<decltype(Member)>::kRows) {
            std::vector<Span>& spans = out.*Member;
            spans.resize(n);
            for (std::size_t k = 0; k < n; ++k) spans[k] = Span{pairs[2 * (next + k)], pairs[2 * (next + k) + 1]};
        } else {
            if (cell.is_rows()) stop("a run of rows given for a single cell of a box");
            if (n == 1) out.*Member = Span{pairs[2 * next], pairs[2 * next + 1]};
        }
        next += n;
    }
};

}  // namespace mirevox::ui
