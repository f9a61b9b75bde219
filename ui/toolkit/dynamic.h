// Conditional parts and repeaters: the state a tree keeps for each dynamic node and the engine that
// brings it up to date. Creation goes through closures the item-tree layer provides (a conditional's
// create and after-create, a repeater's row-type shims). Walks and range queries only read the
// state; instances come and go only in `update_*`. A borrow guard stops re-entrant use of a state
// while it is being changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/toolkit/item_tree.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

class BorrowFlag {
public:
    // Exclusive use while the state changes.
    class Mut {
    public:
        explicit Mut(BorrowFlag& f);
        ~Mut() { f_.state_ = 0; }
        Mut(const Mut&) = delete;
        Mut& operator=(const Mut&) = delete;

    private:
        BorrowFlag& f_;
    };
    // Reading (walks, range queries) is refused only while the state is being changed.
    void check_readable() const;

private:
    int state_ = 0;  // 0 free, 1 being changed
};

// Builds a child instance under `parent` at its dynamic node `parent_node`; `owner` is the
// component (or inlined sub-component) that holds the node.
using CreateFn = TreeHandle (*)(TreeObject* parent, std::uint32_t parent_node, void* owner);
using AfterCreateFn = void (*)(const TreeHandle& instance);

struct ConditionalState {
    Property<bool> condition;
    TreeHandle instance;
    BorrowFlag borrow;
    ChangeMarker marker;  // marked whenever the instance is created or dropped
};

// Reads the condition; creates (once) or drops the instance; then updates the instance's own
// dynamic nodes. Answers whether anything changed.
bool update_conditional(ConditionalState& s, TreeObject* parent, std::uint32_t parent_node, void* owner,
                        CreateFn create, AfterCreateFn after_create);
// 0..1 with an instance, else 0..0 (tracked).
IndexRange conditional_range(const ConditionalState& s);
// Walks the instance from its root: kWalkContinue when there is none or the walk completed, else 0.
std::uint64_t visit_conditional(const ConditionalState& s, VisitOrder order, VisitorRef v);

class RepeaterBase;

// One table per repeated-row tree.
struct RowShims {
    CreateFn create;
    void (*row_update)(RepeaterBase& repeater, const TreeHandle& instance, std::size_t row);
    void (*row_init)(const TreeHandle& instance);
    void (*row_type_check)(const TreeHandle& instance);
};

class RepeaterBase : private ModelListener {
public:
    explicit RepeaterBase(const RowShims* shims) : shims_(shims) {}
    RepeaterBase(const RepeaterBase&) = delete;
    RepeaterBase& operator=(const RepeaterBase&) = delete;
    virtual ~RepeaterBase();

    // Another model object drops every row and builds them anew; the same model adds or drops rows
    // at the end and rewrites the rows it reported changed. New rows are created through the
    // shims (create, row_init), new and changed rows get row_update. Then every row updates its
    // own dynamic nodes. Answers whether anything changed.
    bool update(TreeObject* parent, std::uint32_t parent_node);
    // first..first + number of rows with an instance (tracked).
    IndexRange range() const;
    // The instance of model row i, or null.
    const TreeHandle* instance_at(std::uint64_t i) const;
    // Walks the rows (reverse model order for Reverse); answers kWalkContinue or the row index
    // at which the walk stopped.
    std::uint64_t visit(VisitOrder order, VisitorRef v) const;
    // Walks only the rows that reach into the band [top, bottom) of the list that stacks them:
    // `stacked` is that list's layout result (one group whose entries 0 and 1 hold where the rows'
    // positions and sizes start), rows in model order, each below the one before. A long list in a
    // scroll area is then drawn, hit-tested and exposed at the cost of what shows, and a row out
    // of sight never has its own geometry computed. Answers as `visit`.
    std::uint64_t visit_in_view(std::span<const float> stacked, float top, float bottom, VisitOrder order,
                                VisitorRef v) const;
    // The same over a plain list of (position, size) pairs, one per row, for a list laid out on
    // its own rather than as a group of a larger box.
    std::uint64_t visit_pairs_in_view(std::span<const float> pairs, float top, float bottom, VisitOrder order,
                                      VisitorRef v) const;

    std::size_t first() const { return 0; }  // slots start at model row 0 (rows out of a band hold none)
    std::size_t count() const { return slots_.size(); }
    const RowShims* shims() const { return shims_; }
    void set_owner(void* owner) { owner_ = owner; }
    // A long list keeps instances only for the rows it may show: after each update only the model
    // rows [first, last) that `band(list)` answers have one; rows leaving the band are dropped and
    // rows coming into it are created. The band is asked once the rows follow the model, outside
    // any binding, so it may read the list's layout; that layout must then come from the model's
    // data, never from the instances (a row without one measures nothing). Off (every row keeps
    // an instance) until set.
    using Band = std::pair<std::size_t, std::size_t> (*)(void* list);
    void keep_instances_in(Band band, void* list) {
        band_ = band;
        band_list_ = list;
    }

protected:
    // The current model, read as a tracked value.
    virtual std::shared_ptr<ModelBase> current_model() const = 0;
    virtual void track_model() const = 0;

private:
    void rows_changed(std::size_t row, std::size_t n) override;
    void rows_added(std::size_t row, std::size_t n) override;
    void rows_removed(std::size_t row, std::size_t n) override;
    void reset() override;
    // Rows whose position is at cells[positions + 2i] and size at cells[sizes + 2i].
    std::uint64_t visit_band(std::span<const float> cells, std::uint64_t positions, std::uint64_t sizes, float top,
                             float bottom, VisitOrder order, VisitorRef v) const;

    struct Slot {
        TreeHandle instance;
        bool dirty = true;
    };
    const RowShims* shims_;
    void* owner_ = nullptr;
    std::vector<Slot> slots_;
    std::shared_ptr<ModelBase> attached_;  // kept alive so its identity cannot be reused
    std::size_t dirty_from_ = SIZE_MAX;
    Band band_ = nullptr;
    void* band_list_ = nullptr;
    std::pair<std::size_t, std::size_t> held_{0, SIZE_MAX};  // the rows [first, last) that may hold an instance
    BorrowFlag borrow_;
    ChangeMarker marker_;
};

// The rows [first, last) of `n` that reach into the band [top, bottom) of a list laid out as
// `visit_in_view` reads it (a group of a larger box), or as `visit_pairs_in_view` does (plain
// (position, size) pairs): what a list with `keep_instances_in` answers for its band.
std::pair<std::size_t, std::size_t> rows_in_view(std::span<const float> stacked, std::size_t n, float top,
                                                 float bottom);
std::pair<std::size_t, std::size_t> pair_rows_in_view(std::span<const float> pairs, std::size_t n, float top,
                                                      float bottom);

template <class Row>
class Repeater : public RepeaterBase {
public:
    using RowType = Row;
    using RepeaterBase::RepeaterBase;
    Property<ModelHandle<Row>> model;
    // Calls `f(row)` with row i of the current model, lent where the model keeps its rows, or with
    // an empty row when there is none: a row on its way into its instance is not copied.
    template <class F>
    void with_row(std::size_t i, F&& f) const {
        const ModelHandle<Row>& m = model.get_untracked();
        bool found = false;
        if (m) {
            ui::with_row(*m, i, [&](std::size_t, const Row& row) {
                found = true;
                f(row);
            });
        }
        if (!found) f(Row{});
    }

protected:
    std::shared_ptr<ModelBase> current_model() const override { return model.get(); }
    void track_model() const override { model.get(); }
};

}  // namespace mirevox::ui
