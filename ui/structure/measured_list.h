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
//   - keeps row instances only around the viewport (`keep_instances`), every one of them measured;
//   - and a list that shows its newest line at the bottom keeps it in sight (`follow_newest`).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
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

    // Rows past the end, and negative indices, sit at 0 with no height.
    float y(std::int64_t index) const;
    float height(std::int64_t index) const;
    bool operator==(const RowSpans&) const = default;
};

// A column of rows solved into a box `size` high (one group of the box: `Stacked`).
RowSpans stack_rows(std::span<const LayoutConstraints> cells, const BoxParams& params, float size);
// The same rows as plain (y, height) pairs (`Pairs`).
RowSpans row_pairs(std::vector<float> pairs);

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
        const std::optional<std::span<const std::uint64_t>> revisions =
            model ? model->row_revisions() : std::nullopt;
        if (!revisions || revisions->size() != n) {
            // Without revisions a changed row cannot be told from the others: all are measured.
            context_ = context;
            std::fill(followed_.begin(), followed_.end(), 0);
            for (std::size_t i = 0; i < n; ++i) take(*model, i);
            return memos_;
        }
        if (!context_ || !(*context_ == context)) std::fill(followed_.begin(), followed_.end(), 0);
        context_ = context;
        for (std::size_t i = 0; i < n; ++i) {
            // Revisions are never 0 and no two rows of any models share one: another model
            // restates every row.
            const std::uint64_t revision = (*revisions)[i];
            if (followed_[i] == revision) continue;
            followed_[i] = revision;
            lend(*model, i, M::estimate);
            if (exact_[i]) {
                exact_[i] = false;
                ++standing_in_;
            }
        }
        measure_round(*model);
        return memos_;
    }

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
        if (n < exact_.size())
            standing_in_ -= static_cast<std::size_t>(
                std::count(exact_.begin() + static_cast<std::ptrdiff_t>(n), exact_.end(), false));
        else
            standing_in_ += n - exact_.size();
        exact_.resize(n, false);
        memos_.resize(n);
        followed_.resize(n, 0);
    }
    // Calls `f(row, memo, context)` with row i lent by the model; a row the model does not answer
    // leaves an empty memo.
    void lend(const Model<Row>& model, std::size_t i, void (*f)(const Row&, Memo&, const Context&)) {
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
    std::vector<std::uint64_t> followed_;  // per row: the revision its memo was made from (0: none)
    std::vector<bool> exact_;
    std::size_t standing_in_ = 0;  // rows not exact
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
        *static_cast<float*>(out) = b->following_ ? low : std::clamp(b->offset_, low, 0.0f);
        return 0;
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
