// A long list laid out from its rows' data: the transcript of a meeting, the bubbles and the
// facing cards of a talk, the answer cards, the history, the notes. Any of them may hold
// thousands of rows; a frame and an update must cost what shows and what changed.
//
// A page gives the list its model, and in a measure type `M` how one row is measured:
//
//   struct LineMeasure {
//       using Row = TranscriptLine;
//       using Memo = TalkRowSize;          // what the list keeps of each row
//       using Context = MeasureContext;    // what every row is measured with
//       static void estimate(const Row&, Memo&, const Context&);  // the stand-in: nothing shaped
//       static void measure(const Row&, Memo&, const Context&);   // the exact measure
//       static constexpr MeasureOrder order = MeasureOrder::NewestFirst;
//       // optional: static constexpr std::size_t per_round = ...;  (else kRowsPerRound)
//   };
//
// Both functions are plain functions of the row (lent by the model, never copied), its memo and
// the context: a row's measure cannot read anything else of the page, so the memo of a row whose
// row did not change stays right whatever else changes. The list:
//   - follows the rows by the model's row revisions (`follow`, in the list's sizing binding):
//     only the rows written since the last follow are estimated again, every row when the context
//     or the model changed, so a conversation that grows by a word reads one row;
//   - measures over turns: shaping a line costs tens of microseconds, so a list that arrives whole
//     has the rows the band needs measured at once, then `per_round` others a turn in `order`,
//     the rest standing in with their estimate (`LaterRounds` raises the turns);
//   - stacks its rows down a box from one change to the next (`follow_stacked`), so a change at
//     the end places a row or two and no list of every row is copied or compared;
//   - keeps row instances only around the viewport (`keep_instances`), every one of them measured;
//   - and a list that shows its newest line at the bottom keeps it in sight (`follow_newest`).
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/dynamic.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

// Which rows a round measures first, after the band's: the newest (a conversation, followed at
// its end) or those at the top (a list read from its start).
enum class MeasureOrder { NewestFirst, TopFirst };

// Rows measured in one round besides those the band needs: shaping a row never seen before takes
// some 50 us, so a round stays near 3 ms.
inline constexpr std::size_t kRowsPerRound = 64;

// What most lists measure their rows with: the tree whose window shapes the words, and the width
// the rows are measured at (0 where they need none).
struct MeasureContext {
    TreeInstance* window = nullptr;
    float width = 0;
    bool operator==(const MeasureContext&) const = default;
};

template <class M>
concept ListMeasure =
    std::default_initializable<typename M::Memo> && std::equality_comparable<typename M::Context> &&
    std::copyable<typename M::Context> && requires {
        { M::order } -> std::convertible_to<MeasureOrder>;
        // Plain functions of the row, its memo and the context, nothing else.
        static_cast<void (*)(const typename M::Row&, typename M::Memo&, const typename M::Context&)>(&M::estimate);
        static_cast<void (*)(const typename M::Row&, typename M::Memo&, const typename M::Context&)>(&M::measure);
    };

// Where a list's layout puts its rows, as the band reads it: `Stacked`, a group of a box (as
// `rows_in_view` reads it); `Pairs`, a plain (y, height) pair per row (as `pair_rows_in_view` does).
enum class RowsLayout { Stacked, Pairs };

// The rows [first, last) of a list of `n` from a viewport's height above what shows to one below
// it: a wheel step or a new row creates a row or two, and a long list holds a few dozen rows
// whatever its length. `viewport_y` is the scroll offset (0 or less), `shown` the viewport's height.
std::pair<std::size_t, std::size_t> rows_around_view(RowsLayout layout, std::span<const float> cells, std::size_t n,
                                                     float viewport_y, float shown);

// Where a long list's layout puts its rows, kept as the band and the visit read it: pages ask a
// row's position and height by its index and never read the floats themselves.
struct RowSpans {
    RowsLayout form = RowsLayout::Stacked;
    std::vector<float> cells;  // as `form` says
    // Or the floats a `StackedRows` keeps, as they stood at `revision` (a new revision for every
    // change of a place), so that a list that changes by a row copies and compares no floats.
    const std::vector<float>* kept = nullptr;
    std::uint64_t revision = 0;

    std::span<const float> floats() const { return kept != nullptr ? std::span<const float>(*kept) : cells; }
    // Rows past the end, and negative indices, sit at 0 with no height.
    float y(std::int64_t index) const;
    float height(std::int64_t index) const;
    bool operator==(const RowSpans&) const = default;
};

// A column of rows solved into a box `size` high (one group of the box: `Stacked`).
RowSpans stack_rows(std::span<const LayoutConstraints> cells, const BoxParams& params, float size);
// The same rows as plain (y, height) pairs (`Pairs`).
RowSpans row_pairs(std::vector<float> pairs);

// A column of rows one below the other in a box (`Stacked`, as `stack_rows` places them), kept from
// one change to the next: a change restacks the rows from the first that changed, so a list that
// changes at its end costs a row or two however long it is. While no row can take another size
// than its own (none stretches into spare room or shrinks below its preferred size) and the box
// aligns its rows at its start, the places do not depend on the box's length and are kept as they
// are; otherwise the column is solved whole for the length asked, as `stack_rows` does.
class StackedRows {
public:
    // What a list's binding answers: the stack as it stands (a new revision for every change).
    struct Ref {
        const StackedRows* rows = nullptr;
        std::uint64_t revision = 0;
        bool operator==(const Ref&) const = default;

        std::size_t count() const { return rows != nullptr ? rows->cells_.size() : 0; }
        // Row i's cell (the neutral cell past the end).
        LayoutConstraints cell(std::size_t i) const {
            return rows != nullptr && i < rows->cells_.size() ? rows->cells_[i] : LayoutConstraints{};
        }
        // The column's least length along the box (`combine_along(cells, params).min`).
        float min_length() const { return rows != nullptr ? rows->min_length() : 0.0f; }
        // Where the rows stand in a box `size` long.
        RowSpans spans(float size) const { return rows != nullptr ? rows->spans(size) : RowSpans{}; }
    };

    // Rows [0, n) in a box of `params`: the rows before `from` keep their cells (unless the
    // params changed), row i from `from` on takes `cell(i)`.
    template <class F>
    Ref restack(std::size_t n, std::size_t from, const BoxParams& params, F&& cell) {
        if (!same_params(params)) {
            params_ = params;
            from = 0;
            changed();
            moved();
        }
        const std::size_t old_n = cells_.size();
        from = std::min({from, old_n, n});
        for (std::size_t i = from; i < old_n; ++i) flexible_ -= flexible(cells_[i]) ? 1 : 0;
        if (n != old_n) {
            changed();
            moved();
        }
        cells_.resize(n);
        mins_.resize(n);
        places_.resize(2 + 2 * n);
        places_[0] = 2;  // one group: where its positions and sizes start
        places_[1] = 3;
        for (std::size_t i = from; i < n; ++i) {
            const LayoutConstraints c = cell(i);
            if (i >= old_n || !(c == cells_[i])) changed();
            cells_[i] = c;
            flexible_ += flexible(c) ? 1 : 0;
            mins_[i] = (i > 0 ? mins_[i - 1] : 0.0f) + c.min;
            // As `solve_along` places a column its rows fill exactly.
            const float pos = i > 0 ? places_[2 * i] + (places_[2 * i + 1] + params_.spacing) : params_.padding_before;
            const float size = held(c);
            if (!(places_[2 + 2 * i] == pos) || !(places_[3 + 2 * i] == size)) moved();
            places_[2 + 2 * i] = pos;
            places_[3 + 2 * i] = size;
        }
        return {this, revision_};
    }

private:
    bool same_params(const BoxParams& p) const {
        return p.spacing == params_.spacing && p.padding_before == params_.padding_before &&
               p.padding_after == params_.padding_after && p.alignment == params_.alignment;
    }
    // Whether the row may take another size than its preferred one when the box has room to
    // spare or too little.
    static bool flexible(const LayoutConstraints& c) {
        const float size = held(c);
        return !(size == c.min) || (c.stretch > 0 && std::max(c.max, c.min) > size);
    }
    void changed() { revision_ = next_row_revision(); }
    void moved() { places_revision_ = next_row_revision(); }
    float min_length() const;
    RowSpans spans(float size) const;

    BoxParams params_;
    std::vector<LayoutConstraints> cells_;
    std::vector<float> mins_;    // mins_[i]: the rows' least sizes summed up to row i, in order
    std::vector<float> places_;  // as `stack_rows` gives them: the group's two entries, then a pair per row
    std::size_t flexible_ = 0;   // rows that may take another size than their preferred one
    std::uint64_t revision_ = next_row_revision();
    std::uint64_t places_revision_ = next_row_revision();
};

// The widest of a list's rows across its column (a column of rows that each take their own
// width: `combine_across` of cells whose min and preferred are that width, less 0), kept from one
// change to the next as `StackedRows` keeps the places: a change looks at the rows from the first
// that changed, so a change at the end of a long list looks at a row or two.
class WidestRows {
public:
    // Rows [0, n): the rows before `from` keep their widths, row i from `from` on is `width(i)`.
    // Answers the widest (0 for none; a width that is not a number counts for none).
    template <class F>
    float rewiden(std::size_t n, std::size_t from, F&& width) {
        const std::size_t old_n = widths_.size();
        from = std::min({from, old_n, n});
        for (std::size_t i = from; i < old_n; ++i) uncount(widths_[i]);
        widths_.resize(n);
        for (std::size_t i = from; i < n; ++i) {
            widths_[i] = width(i);
            if (!std::isnan(widths_[i])) ++counts_[widths_[i]];
        }
        return widest();
    }
    float widest() const { return counts_.empty() ? 0.0f : std::max(0.0f, counts_.rbegin()->first); }

private:
    void uncount(float w) {
        if (std::isnan(w)) return;
        const auto it = counts_.find(w);
        if (it != counts_.end() && --it->second == 0) counts_.erase(it);
    }

    std::vector<float> widths_;
    std::map<float, std::size_t> counts_;  // the rows of each width
};

// A column whose first cell is a heading above its rows.
struct HeadedRows {
    Span heading;
    RowSpans rows;
    bool operator==(const HeadedRows&) const = default;
};
// `pairs` holds one (y, height) pair per cell, the heading's first.
HeadedRows headed_rows(std::vector<float> pairs);

std::pair<std::size_t, std::size_t> rows_around_view(const RowSpans& rows, std::size_t n, float viewport_y, float shown);
// The rows of `repeater` that reach into [top, bottom), laid out by `rows`.
std::uint64_t visit_rows_in_view(RepeaterBase& repeater, const RowSpans& rows, float top, float bottom, VisitOrder order,
                                 VisitorRef v);

// What a list keeps of each row of a model follows the rows by their revisions: `follow` calls
// `restate(i)` for every row written since the last follow, and for every row of another model or
// after `forget`. Where the model keeps a record of its writes (`rows_written_since`), only the
// rows written are looked at, so a conversation that grows by a word looks at one row.
class RowFollower {
public:
    // Answers false, restating nothing, for no model or one that keeps no revisions (every row
    // must be restated: none can be told from the others). Tracked, by the model's revisions.
    template <class Row, class F>
    bool follow(const ModelHandle<Row>& handle, F&& restate) {
        if (!handle) {
            forget();
            return false;
        }
        const Model<Row>& model = *handle;
        const std::optional<std::span<const std::uint64_t>> revisions = model.row_revisions();
        const std::size_t n = model.row_count();
        if (!revisions || revisions->size() != n) {
            forget();
            return false;
        }
        std::span<const std::size_t> written;
        bool only_written = false;
        if (&model == model_ && !forgotten_) {
            if (const auto since = model.rows_written_since(seen_)) {
                written = *since;
                only_written = true;
            }
        }
        model_ = &model;
        seen_ = last_row_revision();
        forgotten_ = false;
        followed_.resize(n, 0);
        // Revisions are never 0 and no two rows of any models share one: another model restates
        // every row.
        const auto check = [&](std::size_t i) {
            if (i >= n || followed_[i] == (*revisions)[i]) return;
            followed_[i] = (*revisions)[i];
            restate(i);
        };
        if (only_written) {
            for (const std::size_t i : written) check(i);
        } else {
            for (std::size_t i = 0; i < n; ++i) check(i);
        }
        return true;
    }
    // The next follow restates every row.
    void forget() {
        forgotten_ = true;
        std::fill(followed_.begin(), followed_.end(), 0);
    }

private:
    std::vector<std::uint64_t> followed_;  // per row: the revision last followed (0: none)
    const void* model_ = nullptr;          // the model last followed (its identity only)
    std::uint64_t seen_ = 0;               // every write up to this revision was followed
    bool forgotten_ = true;
};

// Counts a model's rows by a small key of each (`key(row)` below `K`), following the rows by their
// revisions as a measured list does: a change of a row looks at that row only.
template <class Row, std::size_t K>
class RowTally {
public:
    using Key = std::size_t (*)(const Row&);
    // The count of rows of each key (tracked, by the model's revisions).
    const std::array<std::size_t, K>& count(const ModelHandle<Row>& model, Key key) {
        const std::size_t n = row_count(model);
        for (std::size_t i = n; i < keys_.size(); ++i) uncount(i);
        keys_.resize(n, kNone);
        const auto recount = [&](std::size_t i) {
            uncount(i);
            with_row(*model, i, [&](std::size_t, const Row& row) {
                keys_[i] = std::min(key(row), K - 1);
                ++counts_[keys_[i]];
            });
        };
        if (!rows_.follow(model, recount))
            for (std::size_t i = 0; i < n; ++i) recount(i);
        return counts_;
    }

private:
    static constexpr std::size_t kNone = K;  // a row not counted
    void uncount(std::size_t i) {
        if (keys_[i] != kNone) --counts_[keys_[i]];
        keys_[i] = kNone;
    }

    RowFollower rows_;
    std::vector<std::size_t> keys_;  // per row: the key it is counted by
    std::array<std::size_t, K> counts_{};
};

// The measure of a list whose rows stand equally high and which is as wide as its widest row:
// a row counts for no width until `Width` has measured it, and the rows are measured from the top.
template <class R, LayoutConstraints (*Width)(const R&, const MeasureContext&)>
struct RowWidthMeasure {
    using Row = R;
    using Memo = LayoutConstraints;
    using Context = MeasureContext;
    static void estimate(const Row&, Memo& width, const Context&) { width = {}; }
    static void measure(const Row& row, Memo& width, const Context& c) { width = Width(row, c); }
    static constexpr MeasureOrder order = MeasureOrder::TopFirst;
};

template <ListMeasure M>
class MeasuredList {
public:
    using Row = typename M::Row;
    using Memo = typename M::Memo;
    using Context = typename M::Context;
    using Band = std::pair<std::size_t, std::size_t>;
    static constexpr std::size_t kPerRound = [] {
        if constexpr (requires { M::per_round; })
            return std::size_t{M::per_round};
        else
            return kRowsPerRound;
    }();

    MeasuredList() = default;
    MeasuredList(const MeasuredList&) = delete;
    MeasuredList& operator=(const MeasuredList&) = delete;

    // In the list's sizing binding: follows `model`'s rows measured with `context`, measures the
    // rows the band needs and a round of others, and answers every row's memo in model order
    // (tracked: the binding runs again when the rows or the model change, and at each round).
    std::span<const Memo> follow(const ModelHandle<Row>& model, const Context& context) {
        rounds_.round.get();
        const std::size_t n = row_count(model);
        resize(n);
        if (!context_ || !(*context_ == context)) rows_.forget();
        context_ = context;
        const bool followed = rows_.follow(model, [&](std::size_t i) {
            lend(*model, i, M::estimate);
            if (exact_[i]) {
                exact_[i] = false;
                ++standing_in_;
            }
        });
        if (!followed) {
            // Without revisions a changed row cannot be told from the others: all are measured.
            for (std::size_t i = 0; i < n; ++i) take(*model, i);
            return memos_;
        }
        measure_round(*model);
        return memos_;
    }

    // The same for a list whose rows stack one below the other in a box of `params`, row i as
    // `cell(memo i)`: the rows are restacked from the first whose memo changed since the last
    // time, so a change at the end of a long list places a row or two (see `StackedRows`).
    StackedRows::Ref follow_stacked(const ModelHandle<Row>& model, const Context& context, const BoxParams& params,
                                    LayoutConstraints (*cell)(const Memo&)) {
        follow(model, context);
        const StackedRows::Ref stacked =
            stack_.restack(memos_.size(), restated_from_, params, [&](std::size_t i) { return cell(memos_[i]); });
        restacked_from_ = restated_from_;
        restated_from_ = SIZE_MAX;
        return stacked;
    }
    // The first row whose memo may have changed before the last `follow_stacked` restacked the rows
    // (SIZE_MAX: none), for what else a list keeps of its rows from one change to the next.
    std::size_t restacked_from() const { return restacked_from_; }

    // As the last follow left them.
    std::span<const Memo> memos() const { return memos_; }
    bool exact(std::size_t i) const { return i < exact_.size() && exact_[i]; }
    std::size_t standing_in() const { return standing_in_; }
    // Calls `f(memo)` for every measured row, in model order (the others stand in).
    template <class F>
    void for_each_measured(F&& f) const {
        for (std::size_t i = 0; i < memos_.size(); ++i)
            if (exact_[i]) f(memos_[i]);
    }
    // Calls `f(row, memo)` for row i of `model`, lent: for what a list works out from a row
    // besides its measure, kept in the memo until the row changes (a facing card's line heights
    // at the card's width).
    template <class F>
    void with_memo(const ModelHandle<Row>& model, std::size_t i, F&& f) {
        if (!model || i >= memos_.size()) return;
        restated_from_ = std::min(restated_from_, i);
        with_row(*model, i, [&](std::size_t, const Row& row) { f(row, memos_[i]); });
    }

    // Keeps instances of `rows` only for the rows `band(owner)` answers (a captureless function of
    // the owner, reading the list's layout: `rows_around_view`), every one of them measured first,
    // which may move the band once or twice; while rows stand in, another round is asked for once
    // the work at hand is done.
    template <class Owner, class F>
    void keep_instances(RepeaterBase& rows, Owner& owner, F) {
        static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                      "a band is a function of its owner without captures");
        owner_ = &owner;
        band_ = +[](TreeInstance& o) -> Band { return F{}(static_cast<Owner&>(o)); };
        rows.keep_instances_in(&MeasuredList::kept, this);
    }

private:
    void resize(std::size_t n) {
        if (n != memos_.size()) restated_from_ = std::min({restated_from_, n, memos_.size()});
        if (n < exact_.size())
            standing_in_ -= static_cast<std::size_t>(
                std::count(exact_.begin() + static_cast<std::ptrdiff_t>(n), exact_.end(), false));
        else
            standing_in_ += n - exact_.size();
        exact_.resize(n, false);
        memos_.resize(n);
    }
    // Calls `f(row, memo, context)` with row i lent by the model; a row the model does not answer
    // leaves an empty memo.
    void lend(const Model<Row>& model, std::size_t i, void (*f)(const Row&, Memo&, const Context&)) {
        restated_from_ = std::min(restated_from_, i);
        bool found = false;
        with_row(model, i, [&](std::size_t, const Row& row) {
            found = true;
            f(row, memos_[i], *context_);
        });
        if (!found) memos_[i] = Memo{};
    }
    // Measures row i, standing in.
    void take(const Model<Row>& model, std::size_t i) {
        lend(model, i, M::measure);
        if (!exact_[i]) {
            exact_[i] = true;
            --standing_in_;
        }
    }
    // The rows the band needs, then up to `kPerRound` others in `M::order` (none while the band
    // is being settled: those had their share in this turn). Once every row is measured, a
    // change to a row in view costs no look at the others.
    void measure_round(const Model<Row>& model) {
        const std::size_t n = exact_.size();
        for (std::size_t i = needed_.first; i < std::min(needed_.second, n); ++i)
            if (!exact_[i]) take(model, i);
        std::size_t budget = settling_band_ ? 0 : kPerRound;
        for (std::size_t k = 0; k < n && budget > 0 && standing_in_ > 0; ++k) {
            const std::size_t i = M::order == MeasureOrder::NewestFirst ? n - 1 - k : k;
            if (exact_[i]) continue;
            take(model, i);
            --budget;
        }
    }
    static Band kept(void* list) { return static_cast<MeasuredList*>(list)->keep(); }
    Band keep() {
        Band band;
        for (int pass = 0; pass < 4; ++pass) {
            band = band_(*owner_);
            needed_ = band;  // also for rows that change before the next follow
            bool all = true;
            for (std::size_t i = band.first; i < band.second && all; ++i) all = exact(i) || i >= exact_.size();
            if (all) break;
            settling_band_ = true;
            rounds_.raise();  // the sizing binding measures the band's rows when the band reads it
        }
        settling_band_ = false;
        if (standing_in_ > 0) rounds_.ask_another(*owner_);
        return band;
    }

    LaterRounds rounds_;  // raised to measure the rows still standing in
    std::vector<Memo> memos_;
    RowFollower rows_;  // the revision each memo was made from
    std::vector<bool> exact_;
    std::size_t standing_in_ = 0;  // rows not exact
    std::size_t restated_from_ = 0;  // the first row whose memo may have changed since the rows were last stacked
    std::size_t restacked_from_ = 0;  // where the last stacking restacked the rows from
    StackedRows stack_;
    std::optional<Context> context_;
    Band needed_{0, 0};  // the rows the band needs measured
    bool settling_band_ = false;
    TreeInstance* owner_ = nullptr;
    Band (*band_)(TreeInstance&) = nullptr;
};

// ---- following the newest line

// The scroll offset of a list that shows its newest row at the bottom and follows it.
//
// The offset runs from 0 (the list's top in view) down to `lowest` = min(0, area height - content
// height) (its bottom end in view). While following, the offset is `lowest`, so a new row at the
// end is in view as soon as it is laid out. A scroll by the user (a write to the offset) stops the
// following and keeps the user's offset, held within range as the content grows; scrolling back
// down to the bottom end, or content that fits the area again (a new session), follows again. The
// binding takes the writes over, so the window's own scrolling never removes it.
template <class Owner>
class FollowNewestBinding : public BindingHeader {
public:
    using Lowest = float (*)(Owner&);
    FollowNewestBinding(TreeWeak owner, Owner* object, Lowest lowest)
        : BindingHeader(&kOps), owner_(std::move(owner)), object_(object), lowest_(lowest) {}

private:
    float lowest() const {
        TreeHandle keep = owner_.upgrade();
        return keep ? std::min(0.0f, lowest_(*object_)) : 0.0f;
    }
    static FollowNewestBinding* self(BindingHeader* h) { return static_cast<FollowNewestBinding*>(h); }
    static void release(BindingHeader* h) { delete self(h); }
    static int evaluate(BindingHeader* h, void* out) {
        FollowNewestBinding* b = self(h);
        const float low = b->lowest();
        if (low > -0.5f) b->following_ = true;  // all of the content fits: the next row that does not is followed
        return store_value<float>(out, b->following_ ? low : std::clamp(b->offset_, low, 0.0f));
    }
    static bool intercept_set(BindingHeader* h, const void* value) {
        FollowNewestBinding* b = self(h);
        const float v = *static_cast<const float*>(value);
        float low = 0;
        {
            UntrackedScope outside;
            low = b->lowest();
        }
        b->following_ = !(v > low + 0.5f);  // at (or past) the bottom end: follow again
        b->offset_ = std::min(v, 0.0f);
        h->set_dirty();
        return true;
    }
    static constexpr BindingOps kOps{&release,
                                     &evaluate,
                                     &binding_defaults::mark_dirty,
                                     &intercept_set,
                                     &binding_defaults::intercept_binding,
                                     &binding_defaults::reserved,
                                     &binding_defaults::linked_cell};

    TreeWeak owner_;
    Owner* object_;
    Lowest lowest_;
    bool following_ = true;
    float offset_ = 0;
};

// Binds a list's scroll offset to follow its newest line; `lowest(owner)` (a captureless function
// of the owner) is the area's height less the content's.
template <class Owner, class F>
void follow_newest(Property<float>& offset, Owner& owner, F) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                  "the lowest offset is a function of the owner alone");
    offset.set_binding(new FollowNewestBinding<Owner>(static_cast<const TreeInstance&>(owner).self.weak, &owner,
                                                      +[](Owner& o) { return F{}(o); }));
}

}  // namespace mirevox::ui
