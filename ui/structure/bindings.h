// The binding records components install on their properties.
//
// - Expression binding: a function of the owner's storage, with a weak handle of the owning tree.
//   An owner that is gone yields the default value of the kind (empty text, 0, false, no model,
//   empty list, no brush, no image, neutral LayoutConstraints). One operation table per value
//   kind (and rule): `bind_expression`, `bind_expression_minus_one_is_zero` (a -1 result is
//   stored as 0), `bind_expression_or_default` (a result of none stores the default).
// - Inline binding (conditions of conditional parts, models of repeaters): the same, but an owner
//   that is gone, or that has no shared globals, stops the program. `bind_inline`.
// - Global binding (default values of a window global): a weak handle of the global; a handle never
//   set or a global that is gone yields the default. `bind_global`.
// - Two-way links: `link_two_way` (ui/toolkit/property.h).
// Every property read inside these functions is a tracked read.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

namespace binding_rules {
template <class T>
struct Plain {
    using Result = T;
    static T apply(T v) { return v; }
};
struct MinusOneIsZero {
    using Result = std::int32_t;
    static std::int32_t apply(std::int32_t v) { return v == -1 ? 0 : v; }
};
template <class T>
struct NoneIsDefault {
    using Result = std::optional<T>;
    static T apply(std::optional<T> v) { return v ? std::move(*v) : T{}; }
};
}  // namespace binding_rules

template <class T, class Rule>
struct ExpressionBinding : RecordBinding<ExpressionBinding<T, Rule>> {
    using Fn = typename Rule::Result (*)(void* owner);
    ExpressionBinding(Fn f, TreeWeak o, void* addr) : fn(f), owner(std::move(o)), owner_addr(addr) {}
    Fn fn;
    TreeWeak owner;
    void* owner_addr;

    void evaluate_into(void* out) {
        T& dst = *static_cast<T*>(out);
        TreeHandle keep = owner.upgrade();
        if (!keep) dst = T{};
        else dst = Rule::apply(fn(owner_addr));
    }
};

// `owner` is the tree that owns the expression; `addr` what the function receives (the tree or
// an inlined sub-component inside it).
template <class T>
void bind_expression(Property<T>& p, const TreeInstance& owner, void* addr, T (*fn)(void*)) {
    p.set_binding(new ExpressionBinding<T, binding_rules::Plain<T>>(fn, owner.self.weak, addr));
}
inline void bind_expression_minus_one_is_zero(Property<std::int32_t>& p, const TreeInstance& owner, void* addr,
                                              std::int32_t (*fn)(void*)) {
    p.set_binding(new ExpressionBinding<std::int32_t, binding_rules::MinusOneIsZero>(fn, owner.self.weak, addr));
}
template <class T>
void bind_expression_or_default(Property<T>& p, const TreeInstance& owner, void* addr,
                                std::optional<T> (*fn)(void*)) {
    p.set_binding(new ExpressionBinding<T, binding_rules::NoneIsDefault<T>>(fn, owner.self.weak, addr));
}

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
