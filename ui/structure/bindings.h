// The binding records components install on their properties, besides the typed ones of
// ui/structure/widget.h (`bind_owned`, `bind_required`), which every component uses.
//
// - Inline binding (conditions of conditional parts, models of repeaters, by an untyped owner): a
//   function of the owner's storage, with a weak handle of the owning tree; an owner that is gone,
//   or that has no shared globals, stops the program. `bind_inline`. Only the long lists' models
//   still use it; new code binds with `bind_required`.
// - Global binding (default values of a window global): a weak handle of the global; a handle never
//   set or a global that is gone yields the default. `bind_global`.
// - Two-way links: `link_two_way` (ui/toolkit/property.h).
// Every property read inside these functions is a tracked read.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

template <class T>
struct InlineBinding : RecordBinding<InlineBinding<T>> {
    using Fn = T (*)(void* owner, TreeInstance& owner_tree);
    InlineBinding(Fn f, TreeWeak o, void* addr) : fn(f), owner(std::move(o)), owner_addr(addr) {}
    Fn fn;
    TreeWeak owner;
    void* owner_addr;

    void evaluate_into(void* out) {
        TreeHandle keep = owner.upgrade();
        if (!keep) stop("a condition or model binding outlived its owner");
        auto& tree = *static_cast<TreeInstance*>(keep.get());
        tree.shared();
        *static_cast<T*>(out) = fn(owner_addr, tree);
    }
};

// The condition of a conditional part or the model of a repeater.
template <class T>
void bind_inline(Property<T>& p, const TreeInstance& owner, void* addr, T (*fn)(void*, TreeInstance&)) {
    p.set_binding(new InlineBinding<T>(fn, owner.self.weak, addr));
}

template <class T, class G>
struct GlobalBinding : RecordBinding<GlobalBinding<T, G>> {
    using Fn = T (*)(G&);
    GlobalBinding(Fn f, std::weak_ptr<G> g, bool set) : fn(f), global(std::move(g)), was_set(set) {}
    Fn fn;
    std::weak_ptr<G> global;
    bool was_set;  // false: the reserved "never set" handle

    void evaluate_into(void* out) {
        T& dst = *static_cast<T*>(out);
        std::shared_ptr<G> g = was_set ? global.lock() : nullptr;
        if (!g) dst = T{};
        else dst = fn(*g);
    }
};

template <class T, class G>
void bind_global(Property<T>& p, const std::shared_ptr<G>& global, T (*fn)(G&)) {
    p.set_binding(new GlobalBinding<T, G>(fn, global, global != nullptr));
}

// Comparisons used inside conditions.
inline bool not_empty(const std::string& s) { return !s.empty(); }
// Numbers compare as doubles; equal means closer than 1e-6.
inline bool num_equal(double a, double b) { return std::fabs(a - b) < 1e-6; }
// A model without rows (no model reads as no rows); whether it has rows is a tracked read.
template <class Row>
bool has_no_rows(const ModelHandle<Row>& m) {
    return m == nullptr || m->empty();
}

}  // namespace mirevox::ui
