// List models for repeated rows.
//
// A model answers a row count and rows by index; both are tracked reads, so a binding that asks
// is redone when rows change. Listeners (the repeaters) hear which rows changed, were added or
// removed, or that everything was reset. Models are held through `ModelHandle<Row>` (a shared
// pointer): the identity of the model object matters, a repeater given another object rebuilds
// every row even when the rows are equal. An empty handle is "no model" and reads as no rows.
#pragma once

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ui/toolkit/property.h"
#include "ui/toolkit/stop.h"

namespace mirevox::ui {

class ModelListener {
public:
    virtual void rows_changed(std::size_t row, std::size_t count) = 0;
    virtual void rows_added(std::size_t row, std::size_t count) = 0;
    virtual void rows_removed(std::size_t row, std::size_t count) = 0;
    virtual void reset() = 0;

protected:
    ~ModelListener() = default;
};

class ModelBase {
public:
    ModelBase() = default;
    ModelBase(const ModelBase&) = delete;
    ModelBase& operator=(const ModelBase&) = delete;
    virtual ~ModelBase() = default;

    // Tracked.
    std::size_t row_count() const {
        changes_.track();
        return count();
    }
    // Tracked, by whether there are rows only: a reader is not redone for rows that change, or
    // come and go while others stay (an empty list's hint, read on every new word of a line).
    bool empty() const {
        emptiness_.track();
        return count() == 0;
    }
    void attach(ModelListener* l) { listeners_.push_back(l); }
    void detach(ModelListener* l) { std::erase(listeners_, l); }

protected:
    virtual std::size_t count() const = 0;
    void track_rows() const { changes_.track(); }
    void notify_changed(std::size_t row, std::size_t n = 1) {
        for (auto* l : listeners_) l->rows_changed(row, n);
        changes_.notify();
    }
    void notify_added(std::size_t row, std::size_t n) {
        for (auto* l : listeners_) l->rows_added(row, n);
        changes_.notify();
        if (count() == n) emptiness_.notify();  // the first rows
    }
    void notify_removed(std::size_t row, std::size_t n) {
        for (auto* l : listeners_) l->rows_removed(row, n);
        changes_.notify();
        if (count() == 0) emptiness_.notify();  // the last rows
    }
    void notify_reset() {
        for (auto* l : listeners_) l->reset();
        changes_.notify();
        emptiness_.notify();
    }

private:
    ChangeMarker changes_;
    ChangeMarker emptiness_;
    std::vector<ModelListener*> listeners_;
};

template <class Row>
class Model : public ModelBase {
public:
    // Tracked; nothing when the model has no row there.
    std::optional<Row> row_data(std::size_t i) const {
        track_rows();
        return row_at(i);
    }
    // Tracked; row i itself without a copy, or null when there is none or the model keeps no rows
    // it could lend (then `row_data` answers). For lists that read every row at each change.
    const Row* row_ref(std::size_t i) const {
        track_rows();
        return row_ptr(i);
    }

    // Tracked; a revision per row, or none when the model keeps none. A row's revision changes
    // whenever the row is written (no two rows of any model ever get the same one), so a list that
    // keeps what it derived from each row tells the rows that changed since without comparing them.
    std::optional<std::span<const std::uint64_t>> row_revisions() const {
        track_rows();
        return revisions();
    }

    // Untracked; the rows written since revision `since` (each write once, oldest first: a row
    // may be named more than once, and a row past the end was written before rows went), or none
    // when the model cannot tell: it keeps no such record, rows were inserted or removed since
    // (moving the rows after them), or `since` is older than what it keeps. A list that follows
    // the rows by their revisions then looks at the rows written, not at every row.
    virtual std::optional<std::span<const std::size_t>> rows_written_since(std::uint64_t) const { return std::nullopt; }

protected:
    virtual std::optional<Row> row_at(std::size_t i) const = 0;
    virtual const Row* row_ptr(std::size_t) const { return nullptr; }
    virtual std::optional<std::span<const std::uint64_t>> revisions() const { return std::nullopt; }
};

namespace detail {
inline std::atomic<std::uint64_t>& row_revision_counter() {
    static std::atomic<std::uint64_t> last{0};
    return last;
}
}  // namespace detail

// A revision no row has had yet (from 1; 0 is none).
inline std::uint64_t next_row_revision() {
    return detail::row_revision_counter().fetch_add(1, std::memory_order_relaxed) + 1;
}
// The newest revision given so far: every row written later gets a larger one.
inline std::uint64_t last_row_revision() { return detail::row_revision_counter().load(std::memory_order_relaxed); }

template <class Row>
using ModelHandle = std::shared_ptr<Model<Row>>;

template <class Row>
class VectorModel : public Model<Row> {
public:
    VectorModel() = default;
    explicit VectorModel(std::vector<Row> rows) : rows_(std::move(rows)) { restamp(0, rows_.size()); }

    void set_row_data(std::size_t i, Row row) {
        if (i >= rows_.size()) return;
        rows_[i] = std::move(row);
        stamp(i);
        this->notify_changed(i);
    }
    // Changes row i in place through `edit` (called with the row), then reports it changed.
    template <class Edit>
    void edit_row(std::size_t i, Edit&& edit) {
        if (i >= rows_.size()) return;
        edit(rows_[i]);
        stamp(i);
        this->notify_changed(i);
    }
    void push_back(Row row) {
        rows_.push_back(std::move(row));
        revisions_.push_back(0);
        stamp(rows_.size() - 1);
        this->notify_added(rows_.size() - 1, 1);
    }
    void insert(std::size_t i, Row row) {
        i = std::min(i, rows_.size());
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(row));
        revisions_.insert(revisions_.begin() + static_cast<std::ptrdiff_t>(i), next_row_revision());
        moved();
        this->notify_added(i, 1);
    }
    void remove(std::size_t i) {
        if (i >= rows_.size()) return;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        revisions_.erase(revisions_.begin() + static_cast<std::ptrdiff_t>(i));
        moved();
        this->notify_removed(i, 1);
    }
    void set_rows(std::vector<Row> rows) {
        rows_ = std::move(rows);
        restamp(0, rows_.size());
        moved();
        this->notify_reset();
    }
    // Brings the rows in line with `rows` and reports only what differs: the rows both hold at
    // their start and at their end stay untouched (unreported), rows between them are rewritten
    // where they differ, and the rest is added or removed where the two lists part. A list shown
    // from this model then keeps every row instance whose row stayed, with its measured texts.
    void sync(std::vector<Row> rows) {
        if (rows_.empty()) {  // a first fill takes the list whole
            if (rows.empty()) return;
            rows_ = std::move(rows);
            restamp(0, rows_.size());
            moved();
            this->notify_added(0, rows_.size());
            return;
        }
        const std::size_t old_n = rows_.size(), new_n = rows.size();
        std::size_t head = 0;
        while (head < old_n && head < new_n && rows_[head] == rows[head]) ++head;
        std::size_t tail = 0;
        while (tail < old_n - head && tail < new_n - head && rows_[old_n - 1 - tail] == rows[new_n - 1 - tail]) ++tail;
        const std::size_t old_mid = old_n - head - tail, new_mid = new_n - head - tail;
        const std::size_t both = std::min(old_mid, new_mid);
        // Rewritten rows are reported in runs: a list whose every row changed hears it once.
        std::size_t run = head;
        for (std::size_t i = head; i < head + both; ++i) {
            if (rows_[i] == rows[i]) {
                if (run < i) this->notify_changed(run, i - run);
                run = i + 1;
                continue;
            }
            rows_[i] = std::move(rows[i]);
            stamp(i);
        }
        if (run < head + both) this->notify_changed(run, head + both - run);
        const auto at = [](auto& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
        if (new_mid > old_mid) {
            rows_.insert(at(rows_, head + both), std::make_move_iterator(at(rows, head + both)),
                         std::make_move_iterator(at(rows, head + new_mid)));
            revisions_.insert(at(revisions_, head + both), new_mid - old_mid, 0);
            if (head + both == old_n) {  // added at the end: no row moved
                for (std::size_t i = head + both; i < head + new_mid; ++i) stamp(i);
            } else {
                restamp(head + both, new_mid - old_mid);
                moved();
            }
            this->notify_added(head + both, new_mid - old_mid);
        } else if (old_mid > new_mid) {
            rows_.erase(at(rows_, head + both), at(rows_, head + old_mid));
            revisions_.erase(at(revisions_, head + both), at(revisions_, head + old_mid));
            moved();
            this->notify_removed(head + both, old_mid - new_mid);
        }
    }
    const std::vector<Row>& rows() const { return rows_; }

    std::optional<std::span<const std::size_t>> rows_written_since(std::uint64_t since) const override {
        if (since < floor_) return std::nullopt;
        const auto first = std::upper_bound(written_revisions_.begin(), written_revisions_.end(), since);
        return std::span<const std::size_t>(written_).subspan(
            static_cast<std::size_t>(first - written_revisions_.begin()));
    }

protected:
    std::size_t count() const override { return rows_.size(); }
    std::optional<Row> row_at(std::size_t i) const override {
        if (i >= rows_.size()) return std::nullopt;
        return rows_[i];
    }
    const Row* row_ptr(std::size_t i) const override { return i < rows_.size() ? &rows_[i] : nullptr; }
    std::optional<std::span<const std::uint64_t>> revisions() const override { return std::span(revisions_); }

private:
    // Fresh revisions for rows [from, from + n), growing the list of revisions to the rows'.
    void restamp(std::size_t from, std::size_t n) {
        revisions_.resize(rows_.size());
        for (std::size_t i = from; i < from + n; ++i) revisions_[i] = next_row_revision();
    }
    // Row i written in place: a fresh revision, and the write kept in the record of writes. The
    // record keeps at least the writes since the rows last moved, or as many as there are rows
    // (past that a reader looks at every row anyway); older writes are let go in halves.
    void stamp(std::size_t i) {
        revisions_[i] = next_row_revision();
        if (written_.size() >= 2 * std::max<std::size_t>(rows_.size(), 32)) {
            const std::size_t half = written_.size() / 2;
            floor_ = written_revisions_[half - 1];
            written_.erase(written_.begin(), written_.begin() + static_cast<std::ptrdiff_t>(half));
            written_revisions_.erase(written_revisions_.begin(), written_revisions_.begin() + static_cast<std::ptrdiff_t>(half));
        }
        written_.push_back(i);
        written_revisions_.push_back(revisions_[i]);
    }
    // Rows came or went before others, which moved: the record of writes starts again.
    void moved() {
        floor_ = next_row_revision();
        written_.clear();
        written_revisions_.clear();
    }

    std::vector<Row> rows_;
    std::vector<std::uint64_t> revisions_;  // one per row
    // The record of writes: the rows written in place since revision `floor_`, oldest first, with
    // the revision each write gave.
    std::vector<std::size_t> written_;
    std::vector<std::uint64_t> written_revisions_;
    std::uint64_t floor_ = next_row_revision();
};

template <class Row>
ModelHandle<Row> make_model(std::vector<Row> rows = {}) {
    return std::make_shared<VectorModel<Row>>(std::move(rows));
}

// Gives the list `list` the rows `rows` through the model it holds, synced in place (see
// `VectorModel::sync`), so that the list keeps its model object and the row instances of the rows
// that stayed; a list that holds no model, one that keeps no rows of its own, or one whose model
// a binding gives (a default, maybe shared) gets a new model of its own.
template <class Row>
void sync_rows(Property<ModelHandle<Row>>& list, std::vector<Row> rows);

template <class Row>
void sync_rows(Property<ModelHandle<Row>>& list, std::vector<Row> rows) {
    VectorModel<Row>* kept = list.bound() ? nullptr : dynamic_cast<VectorModel<Row>*>(list.get_untracked().get());
    if (kept) {
        kept->sync(std::move(rows));
        return;
    }
    list.set(make_model<Row>(std::move(rows)));
}

// The model a list property holds, for edits of its rows in place: the `VectorModel` it was given
// (whoever gives a list rows gives them through `sync_rows`), or, for a list that holds none yet, a
// new, empty one it is given first. A model of another kind, or one a binding gives, cannot take
// the edits: that is a broken invariant and stops, instead of losing them without a word.
template <class Row>
VectorModel<Row>& edited_model(Property<ModelHandle<Row>>& list) {
    if (list.bound()) stop("rows edited in place in a list whose model a binding gives");
    if (!list.get_untracked()) list.set(make_model<Row>());
    auto* kept = dynamic_cast<VectorModel<Row>*>(list.get_untracked().get());
    if (kept == nullptr) stop("rows edited in place in a list whose model is not a VectorModel");
    return *kept;
}

// Calls `f(i, row)` for row i of a model (tracked), lending the row where the model can and
// copying it where it cannot; not at all when there is no such row.
template <class Row, class F>
void with_row(const Model<Row>& m, std::size_t i, F&& f) {
    if (const Row* r = m.row_ref(i)) {
        f(i, *r);
    } else if (std::optional<Row> copy = m.row_data(i)) {
        f(i, *copy);
    }
}

// Calls `f(i, row)` for each row of a handle that may be empty (tracked), as `with_row` does.
template <class Row, class F>
void for_each_row(const ModelHandle<Row>& m, F&& f) {
    if (!m) return;
    const std::size_t n = m->row_count();
    for (std::size_t i = 0; i < n; ++i) with_row(*m, i, f);
}

// Row count of a handle that may be empty (tracked).
template <class Row>
std::size_t row_count(const ModelHandle<Row>& m) {
    return m ? m->row_count() : 0;
}

}  // namespace mirevox::ui
