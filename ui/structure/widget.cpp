/*
 * Glue between widgets and their host tree's window. Each measure and deferred-work call first
 * gets the window backend through backend_of, which stops when none can be had, takes a strong
 * handle to the tree, and hands both to the toolkit's measurers. The constraint helpers are plain
 * arithmetic on LayoutConstraints.
 */
#include "ui/structure/widget.h"

#include <algorithm>
#include <cmath>

namespace mirevox::ui {

namespace {
WindowBackend& backend_of(TreeInstance& tree) {
    auto backend = shared_window_handle(tree.shared());
    if (!backend) stop("text measurement: the window backend cannot be created");
    return **backend;
}
}  // namespace

LayoutConstraints fixed_size(float size, float stretch) {
    LayoutConstraints c = with_fixed({}, size);
    c.preferred = size;
    c.stretch = stretch;
    return c;
}

namespace {
// NaN becomes kMaxFloat and anything larger is capped at it, so the result is never NaN.
float finite_max(float v) { return std::isnan(v) ? kMaxFloat : std::min(v, kMaxFloat); }
}  // namespace

LayoutConstraints padded(const LayoutConstraints& in, float pad) {
    LayoutConstraints c;
    c.min = in.min + pad;
    float preferred = in.preferred;
    // A NaN max leaves preferred unclipped. For example, min 10, preferred 50, max 30 and pad 8
    // give min 18, preferred 38 and max 38.
    if (!std::isnan(in.max)) preferred = std::min(preferred, in.max);
    c.preferred = std::max(preferred, in.min) + pad;
    c.max = std::max(in.max, in.min) + pad;
    c.stretch = in.stretch;
    return c;
}

LayoutConstraints one_line_vertical(const LayoutConstraints& in) {
    LayoutConstraints c;
    c.min = std::max(in.min, 0.0f);
    c.max = std::max(finite_max(in.max), c.min);
    // The clamp bounds are ordered because max was raised to at least min. For example, min -5,
    // max NaN and preferred 20 give 0, kMaxFloat and 20.
    c.preferred = std::clamp(std::max(in.preferred, 0.0f), c.min, c.max);
    c.stretch = finite_max(in.stretch);
    return c;
}

LayoutConstraints measure_text(TreeInstance& tree, const TextItem& item, Orientation o, float width) {
    WindowBackend& backend = backend_of(tree);
    TreeHandle ref = tree.upgrade_self();
    // The const_cast lets the const item fit ItemPointer's non-const pointer, which is paired with
    // the kind info of its item kind.
    ItemPointer p{&kind_info(ItemKind::Text), const_cast<TextItem*>(&item)};
    return measure_text_item(p, ref, backend, o, width);
}

LayoutConstraints measure_text(TreeInstance& tree, const WrappingTextItem& item, Orientation o, float width) {
    WindowBackend& backend = backend_of(tree);
    TreeHandle ref = tree.upgrade_self();
    ItemPointer p{&kind_info(ItemKind::WrappingText), const_cast<WrappingTextItem*>(&item)};
    return measure_text_item(p, ref, backend, o, width);
}

void run_later(TreeInstance& tree, std::function<void()> fn) {
    // The queued task holds only a weak handle and runs fn only if the tree can still be upgraded
    // when the backend reaches it.
    backend_of(tree).run_later([weak = tree.upgrade_self().downgrade(), fn = std::move(fn)] {
        if (TreeHandle alive = weak.upgrade()) fn();
    });
}

LayoutConstraints measure_words(TreeInstance& tree, std::string_view text, float font_size, int font_weight,
                                TextShape shape, Orientation o, float width) {
    WindowBackend& backend = backend_of(tree);
    TreeHandle ref = tree.upgrade_self();
    return measure_styled_text(text, font_size, font_weight, shape, ref, backend, o, width);
}

LayoutConstraints measure_input(TreeInstance& tree, const TextInputItem& item, Orientation o) {
    WindowBackend& backend = backend_of(tree);
    TreeHandle ref = tree.upgrade_self();
    return measure_text_input(item, ref, backend, o);
}

}  // namespace mirevox::ui
