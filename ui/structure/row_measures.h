// Which rows of a long list are measured, for lists laid out from their rows' data.
//
// Shaping a line of text costs tens of microseconds, so a list of a thousand lines that arrives
// whole (a page opened over a long conversation) is measured over several turns of the event
// loop: first the rows the list keeps instances for, then the newest others, a round at a time;
// the rows not measured yet stand in (the list's own estimate) until their turn. The list keeps
// each row's measure itself and tells which ones stand in again (its words changed).
//
// In the list's sizing binding: `follow_rows` (or `follow(n)` and `stand_in(i)` for every row whose
// data changed), then `measure(per_round, f)`; as the repeater's band (`RepeaterBase::keep_instances_in`):
// `keep(owner, band)`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/structure/widget.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

class RowMeasures {
public:
    using Band = std::pair<std::size_t, std::size_t>;
    LaterRounds rounds;  // raised to measure the rows still standing in

    // The list has n rows (new ones stand in); read in the sizing binding, so that it runs again
    // at each round.
    void follow(std::size_t n) {
        rounds.round.get();
        if (n < exact_.size())
            standing_in_ -= static_cast<std::size_t>(std::count(exact_.begin() + static_cast<std::ptrdiff_t>(n), exact_.end(), false));
        else
            standing_in_ += n - exact_.size();
        exact_.resize(n, false);
    }
    // Row i stands in until it is measured again.
    void stand_in(std::size_t i) {
        if (i >= exact_.size() || !exact_[i]) return;
        exact_[i] = false;
        ++standing_in_;
    }
    // Follows a model's rows with a memo per row: `restate(memo, row)` answers whether the row
    // changed since its memo was made (and then makes it again, with the row's stand-in), so the
    // row stands in until measured again. `restate` reads the row and its memo and, besides them,
    // at most `context` (a width): a model that keeps row revisions has only the rows written
    // since the last call restated, unless `context` changed (every row is then). A long list that
    // grows by a line a time is then not read whole at each change.
    template <class Row, class Memo, class F>
    void follow_rows(const ModelHandle<Row>& m, std::vector<Memo>& memos, F&& restate, float context = 0) {
        const std::size_t n = row_count(m);
        follow(n);
        memos.resize(n);
        const auto follow_row = [&](std::size_t i, const Row& row) {
            if (i < n && restate(memos[i], row)) stand_in(i);
        };
        const std::optional<std::span<const std::uint64_t>> revisions = m ? m->row_revisions() : std::nullopt;
        if (!revisions || revisions->size() != n) {
            restated_.clear();
            for_each_row(m, follow_row);
            return;
        }
        // NaN never equals itself: every row is restated.
        if (!(context == context_)) restated_.clear();
        context_ = context;
        restated_.resize(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t revision = (*revisions)[i];
            if (restated_[i] == revision) continue;
            with_row(*m, i, follow_row);
            restated_[i] = revision;
        }
    }
    bool exact(std::size_t i) const { return i < exact_.size() && exact_[i]; }
    std::size_t standing_in() const { return standing_in_; }

    // Which rows a round measures first, after the band's: the newest (a conversation, followed
    // at its end) or those at the top (a list read from its start).
    enum class Order { NewestFirst, TopFirst };

    // Measures (`measure_row(i)`) the rows the band needs, then up to `per_round` others in
    // `order` (not while the band is being settled: those had their share in this turn).
    template <class F>
    void measure(std::size_t per_round, F&& measure_row, Order order = Order::NewestFirst) {
        const auto take = [&](std::size_t i) {  // a row standing in
            measure_row(i);
            exact_[i] = true;
            --standing_in_;
        };
        for (std::size_t i = needed_.first; i < std::min(needed_.second, exact_.size()); ++i)
            if (!exact_[i]) take(i);
        if (settling_band_) per_round = 0;
        // Once every row is measured, a change to a row in view costs no look at the others.
        const std::size_t n = exact_.size();
        for (std::size_t k = 0; k < n && per_round > 0 && standing_in_ > 0; ++k) {
            const std::size_t i = order == Order::NewestFirst ? n - 1 - k : k;
            if (exact_[i]) continue;
            take(i);
            --per_round;
        }
    }

    // The rows to keep, as `band()` answers from the list's layout, with every one of them
    // measured first (which may move the band once or twice); while rows stand in, another round
    // is asked for once the work at hand is done.
    template <class F>
    Band keep(TreeInstance& owner, F&& band) {
        Band kept;
        for (int pass = 0; pass < 4; ++pass) {
            kept = band();
            needed_ = kept;  // also for rows that change before the next measure
            bool all = true;
            for (std::size_t i = kept.first; i < kept.second && all; ++i) all = exact(i) || i >= exact_.size();
            if (all) break;
            settling_band_ = true;
            rounds.raise();
        }
        settling_band_ = false;
        if (standing_in_ > 0) rounds.ask_another(owner);
        return kept;
    }

    // The rows of a stacked list from a viewport's height above what shows to one below it: a
    // wheel step or a new row creates a row or two, and a long list holds a few dozen rows
    // whatever its length. `viewport_y` is the scroll offset (0 or less), `shown` the viewport's height.
    // `Stacked`: the list's layout is a group of a box (as `rows_in_view` reads it); `Pairs`: a
    // plain (y, height) pair per row (as `pair_rows_in_view` reads it).
    enum class Layout { Stacked, Pairs };
    static Band around_view(Layout layout, std::span<const float> cells, std::size_t n, float viewport_y,
                            float shown) {
        const float top = -viewport_y;
        return layout == Layout::Stacked ? rows_in_view(cells, n, top - shown, top + 2 * shown)
                                         : pair_rows_in_view(cells, n, top - shown, top + 2 * shown);
    }
    static Band around_view(std::span<const float> stacked, std::size_t n, float viewport_y, float shown) {
        return around_view(Layout::Stacked, stacked, n, viewport_y, shown);
    }

private:
    std::vector<bool> exact_;
    std::vector<std::uint64_t> restated_;  // per row: the revision its memo was last restated from
    float context_ = 0;
    Band needed_{0, 0};  // the rows the band needs measured
    bool settling_band_ = false;
    std::size_t standing_in_ = 0;  // rows not exact
};

}  // namespace mirevox::ui
