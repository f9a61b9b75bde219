/*
 * Keeps conditional parts and repeaters in step with their condition or model, creating and
 * dropping child instances through caller-supplied functions. Each change of a state happens under
 * a BorrowFlag guard; teardown, after-create and row_init run after the guard is released. Walks
 * and range queries check that no change is under way and track change markers. A repeater can
 * also keep instances only for a band of rows. band_of finds the rows that reach into a view from
 * a layout result, so only those rows are walked.
 */
#include "ui/toolkit/dynamic.h"

#include <algorithm>

#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

// Taking the guard while it is already held calls stop. The destructor sets the state back to 0,
// so guards on one flag never nest.
BorrowFlag::Mut::Mut(BorrowFlag& f) : f_(f) {
    if (f.state_ != 0) stop("re-entrant use of a dynamic node while it is being changed");
    f.state_ = 1;
}

void BorrowFlag::check_readable() const {
    if (state_ != 0) stop("re-entrant use of a dynamic node while it is being changed");
}

bool update_conditional(ConditionalState& s, TreeObject* parent, std::uint32_t parent_node, void* owner,
                        CreateFn create, AfterCreateFn after_create) {
    bool changed = false;
    if (s.condition.get()) {
        if (!s.instance) {
            TreeHandle created;
            {
                // Creation runs under the guard, so a walk or range query that reaches this state
                // from inside create calls stop instead of seeing a half-built instance.
                BorrowFlag::Mut guard(s.borrow);
                created = create(parent, parent_node, owner);
                s.instance = created;
            }
            s.marker.mark();
            // after_create and the marker run after the guard is released, so they may read this
            // state.
            after_create(created);
            changed = true;
        }
        TreeHandle inst = s.instance;  // keeps it alive while it updates itself
        // An instance that already existed still updates its own dynamic nodes on every call.
        if (inst && inst.table()->update_dynamic_nodes(inst.get())) changed = true;
    } else if (s.instance) {
        TreeHandle dropped;
        {
            BorrowFlag::Mut guard(s.borrow);
            dropped = std::move(s.instance);
            // Assigning an empty handle leaves instance empty whatever the move left behind.
            s.instance = TreeHandle();
        }
        dropped.reset();  // teardown runs outside the guard
        s.marker.mark();
        changed = true;
    }
    return changed;
}

IndexRange conditional_range(const ConditionalState& s) {
    s.borrow.check_readable();
    s.marker.track();
    // The marker is marked by update on each create and drop; tracking it lets a reader depend on
    // this range.
    return {0, s.instance ? 1u : 0u};
}

std::uint64_t visit_conditional(const ConditionalState& s, VisitOrder order, VisitorRef v) {
    s.borrow.check_readable();
    // The condition is read only so that it is tracked; the walk itself goes by the instance.
    s.condition.get();
    if (!s.instance) return kWalkContinue;
    TreeObject* t = s.instance.get();
    // A stopped walk answers 0, the only index a conditional has.
    return t->table()->visit_child_items(t, -1, order, v) == kWalkContinue ? kWalkContinue : 0;
}

RepeaterBase::~RepeaterBase() {
    // The attached model was given this listener, so it is detached before the object goes.
    if (attached_) attached_->detach(this);
}

void RepeaterBase::rows_changed(std::size_t row, std::size_t n) {
    // Only rows that already have a slot are marked; rows past the end are new and start dirty.
    for (std::size_t i = row; i < std::min(slots_.size(), row + n); ++i) slots_[i].dirty = true;
}
// Added or removed rows shift every later row, so update marks each slot from the lowest such row
// onward.
void RepeaterBase::rows_added(std::size_t row, std::size_t) { dirty_from_ = std::min(dirty_from_, row); }
void RepeaterBase::rows_removed(std::size_t row, std::size_t) { dirty_from_ = std::min(dirty_from_, row); }
void RepeaterBase::reset() { dirty_from_ = 0; }

bool RepeaterBase::update(TreeObject* parent, std::uint32_t parent_node) {
    bool changed = false;
    bool instances_changed = false;
    std::vector<Slot> dropped;
    {
        BorrowFlag::Mut guard(borrow_);
        std::shared_ptr<ModelBase> m = current_model();
        // A different model object, or none, drops every slot; the rows are rebuilt from scratch,
        // and attached_ follows the new model.
        if (m != attached_) {
            if (attached_) attached_->detach(this);
            dropped = std::move(slots_);
            slots_.clear();
            attached_ = m;
            if (m) m->attach(this);
            dirty_from_ = SIZE_MAX;
        }
        std::size_t n = m ? m->row_count() : 0;
        // Slots from dirty_from_ onward are marked for a rewrite; SIZE_MAX marks none.
        for (std::size_t i = std::min(dirty_from_, slots_.size()); i < slots_.size(); ++i) slots_[i].dirty = true;
        dirty_from_ = SIZE_MAX;
        while (slots_.size() > n) {
            dropped.push_back(std::move(slots_.back()));
            slots_.pop_back();
        }
        // New slots have no instance and start dirty.
        slots_.resize(n);
    }
    // The rows that keep an instance: all of them, or the list's band.
    std::size_t lo = 0, hi = slots_.size();
    if (band_ != nullptr) {
        // Example: 1000 rows and a band of (990, 1020) keep rows 990 to 999. A band of (2000, 5)
        // keeps none, since lo and hi both become 1000.
        const auto [first_row, last_row] = band_(band_list_);
        lo = std::min(first_row, hi);
        hi = std::clamp(last_row, lo, hi);
        BorrowFlag::Mut guard(borrow_);
        // Only the rows the last band kept can hold an instance.
        for (std::size_t i = held_.first; i < std::min(held_.second, slots_.size()); ++i) {
            if ((i >= lo && i < hi) || !slots_[i].instance) continue;
            dropped.push_back(std::move(slots_[i]));
            // Slot{} is dirty, so a row that comes back into the band is created and updated
            // afresh.
            slots_[i] = Slot{};
        }
    }
    // held_ starts as {0, SIZE_MAX}, so the first banded update sweeps every slot.
    held_ = {lo, hi};
    // Only dropped slots that held an instance count as a change.
    for (const Slot& s : dropped) instances_changed = instances_changed || static_cast<bool>(s.instance);
    dropped.clear();  // teardown outside the guard
    for (std::size_t i = lo; i < std::min(hi, slots_.size()); ++i) {
        if (!slots_[i].instance) {
            TreeHandle created;
            {
                BorrowFlag::Mut guard(borrow_);
                // The instance is stored under the guard; row_init runs after the guard is
                // released.
                created = shims_->create(parent, parent_node, owner_);
                slots_[i].instance = created;
                slots_[i].dirty = true;
            }
            shims_->row_init(created);
            instances_changed = true;
        }
        if (i < slots_.size() && slots_[i].dirty) {
            slots_[i].dirty = false;
            TreeHandle inst = slots_[i].instance;
            // The model row is first() + i. A newly created instance is always dirty, so it gets
            // its row here.
            shims_->row_update(*this, inst, first() + i);
            changed = true;
        }
    }
    if (instances_changed) marker_.mark();
    // Every kept row, changed or not, updates its own dynamic nodes, with the handle copy keeping
    // its instance alive meanwhile.
    for (std::size_t i = lo; i < std::min(hi, slots_.size()); ++i) {
        TreeHandle inst = slots_[i].instance;
        if (inst && inst.table()->update_dynamic_nodes(inst.get())) changed = true;
    }
    return changed || instances_changed;
}

std::uint64_t RepeaterBase::visit_in_view(std::span<const float> stacked, float top, float bottom, VisitOrder order,
                                          VisitorRef v) const {
    // Entries 0 and 1 of stacked are taken as the group's start indices; to_index turns a missing
    // or negative entry into 0.
    return visit_band(stacked, to_index(result_at(stacked, 0)), to_index(result_at(stacked, 1)), top, bottom, order,
                      v);
}

std::uint64_t RepeaterBase::visit_pairs_in_view(std::span<const float> pairs, float top, float bottom,
                                                VisitOrder order, VisitorRef v) const {
    return visit_band(pairs, 0, 1, top, bottom, order, v);
}

namespace {

// The rows of `n` stacked ones (position at cells[positions + 2i], size at cells[sizes + 2i], each
// below the one before) that reach into [top, bottom): the first whose lower edge is below the
// top, then every row that starts above the bottom.
std::pair<std::size_t, std::size_t> band_of(std::span<const float> cells, std::uint64_t positions,
                                            std::uint64_t sizes, std::size_t n, float top, float bottom) {
    // Out-of-range reads answer 0 rather than failing.
    const auto at = [&](std::uint64_t start, std::size_t i) { return result_at(cells, add_saturating(start, 2 * i)); };
    std::size_t lo = 0, hi = n;
    // The binary search needs rows stacked in order, lower edges growing with i. Example: rows at
    // 0, 20, 40, 60 of size 20, top 30, bottom 50. Row 0 ends at 20 and is skipped, row 1 ends at
    // 40, so lo is 1. Rows 1 and 2 start before 50, so the band is [1, 3).
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (at(positions, mid) + at(sizes, mid) <= top) lo = mid + 1;
        else hi = mid;
    }
    std::size_t end = lo;
    while (end < n && at(positions, end) < bottom) ++end;
    return {lo, end};
}

}  // namespace

std::pair<std::size_t, std::size_t> rows_in_view(std::span<const float> stacked, std::size_t n, float top,
                                                 float bottom) {
    return band_of(stacked, to_index(result_at(stacked, 0)), to_index(result_at(stacked, 1)), n, top, bottom);
}

std::pair<std::size_t, std::size_t> pair_rows_in_view(std::span<const float> pairs, std::size_t n, float top,
                                                      float bottom) {
    return band_of(pairs, 0, 1, n, top, bottom);
}

std::uint64_t RepeaterBase::visit_band(std::span<const float> cells, std::uint64_t positions, std::uint64_t sizes,
                                       float top, float bottom, VisitOrder order, VisitorRef v) const {
    borrow_.check_readable();
    track_model();
    marker_.track();
    // The band is searched over every slot; rows in it without an instance are skipped below.
    const auto [lo, end] = band_of(cells, positions, sizes, slots_.size(), top, bottom);
    for (std::size_t k = lo; k < end; ++k) {
        // Reverse walks the band from end - 1 down to lo.
        const std::size_t i = order == VisitOrder::Forward ? k : end - 1 - (k - lo);
        TreeObject* t = slots_[i].instance.get();
        if (t == nullptr) continue;
        // The answer is the model row at which the walk stopped.
        if (t->table()->visit_child_items(t, -1, order, v) != kWalkContinue) return first() + i;
    }
    return kWalkContinue;
}

IndexRange RepeaterBase::range() const {
    borrow_.check_readable();
    marker_.track();
    // The range covers every slot, one per model row, whether or not its row holds an instance.
    return {first(), first() + slots_.size()};
}

const TreeHandle* RepeaterBase::instance_at(std::uint64_t i) const {
    borrow_.check_readable();
    // The subtraction runs only once i >= first(), so it cannot wrap. A row without an instance,
    // such as one outside the band, gives null.
    if (i < first() || i - first() >= slots_.size()) return nullptr;
    const TreeHandle& h = slots_[i - first()].instance;
    return h ? &h : nullptr;
}

std::uint64_t RepeaterBase::visit(VisitOrder order, VisitorRef v) const {
    borrow_.check_readable();
    // Tracking the model and the marker makes the walk depend on both.
    track_model();
    marker_.track();
    const std::size_t n = slots_.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Reverse walks from the last slot down to slot 0.
        std::size_t i = order == VisitOrder::Forward ? k : n - 1 - k;
        TreeObject* t = slots_[i].instance.get();
        if (t == nullptr) continue;
        if (t->table()->visit_child_items(t, -1, order, v) != kWalkContinue) return first() + i;
    }
    return kWalkContinue;
}

}  // namespace mirevox::ui
