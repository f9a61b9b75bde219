// Bindings besides the typed ones every component uses (`bind_owned`, `bind_required`:
// ui/structure/widget.h), and the comparisons conditions are made of.
//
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

template <class T, class G>
struct GlobalBinding : RecordBinding<GlobalBinding<T, G>> {
    using Fn = T (*)(G&);
    GlobalBinding(Fn f, std::weak_ptr<G> g, bool set) : fn(f), global(std::move(g)), was_set(set) {}
    Fn fn;
    std::weak_ptr<G> global;
    bool was_set;  // false: the reserved "never set" handle

    int evaluate_into(void* out) {
        std::shared_ptr<G> g = was_set ? global.lock() : nullptr;
        return g ? store_value<T>(out, fn(*g)) : store_value<T>(out, T{});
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
