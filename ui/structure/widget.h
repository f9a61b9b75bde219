// Embedding reusable widgets in a host tree, and the small pieces every component shares.
//
// A widget (Button, TextField, ...) has no tree of its own: its items are fields of the widget,
// the widget is a field of its host, and the host's node array lists the widget's items as a
// contiguous block (the widget's `nodes<&Host::field>(depth, ...)` gives the declarations). The
// host's item indices map to the widget's local ones as: the widget's root -> 0, a child node n ->
// n - first child + 1. `WidgetHost` forwards `item_rect`, `accessible_text` and
// `run_accessible_action` of those nodes to the widgets it lists, so a host writes only its own
// answers (`own_item_rect`, `own_accessible_text`, `own_accessible_action`).
//
//   class Bar : public WidgetHost<Bar> {
//   public:
//       using HostedWidgets = Widgets<&Bar::ok>;
//       EmptyItem root;
//       Button ok;
//       static constexpr auto nodes() {
//           return concat_nodes(std::array{item<&Bar::root>(0)}, Button::nodes<&Bar::ok>(1));
//       }
//       void init() { init_widget<&Bar::ok>(); ok.text.set("확인"); }
//       ItemRect own_item_rect(std::uint32_t node) const;   // the host's own items
//   };
//
// A widget made of widgets (a pair of selectors) has no items of its own: it names its parts in
// `using Parts = Widgets<&Pair::a, &Pair::b>`, the host lists each part's block where it places
// it (`Part::nodes<&Host::field, &Pair::a>(depth, ...)`, the parts need not be neighbours), and
// `init_widget<&Host::field>()` runs each part's init and then the widget's `init(host)`;
// forwarding reaches the parts as if the host listed them itself.
//
// `node_of<&Host::field, &Widget::item>()` is the host node of any item, worked out from the
// tree's shape at compile time; `local_of<&Widget::item>()` is the widget's own index of it.
// `Placement` is a rectangle that a parent gives a child (a widget's x, y, width and height, or a
// part placed by its parent). `bind_owned` is the one typed binding of component properties: a
// captureless function of the object it belongs to, answering the value kind's default once the
// owning tree is gone (`bind_required` stops instead, for conditions and models). `measure_text`
// and `measure_input` ask the window's renderer for an item's size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/structure/bindings.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/property.h"
#include "ui/toolkit/text_measure.h"

namespace mirevox::ui {

// ---- node numbers of embedded widgets (`node_of`, the host's numbers: ui/structure/tree.h)

namespace detail {
// A stand-in host holding one widget, to number the widget's own items.
template <class W>
struct LocalProbe : TreeObject {
    W widget;
};
template <class W>
constexpr auto local_decls() {
    using P = LocalProbe<W>;
    if constexpr (requires { W::template nodes<&P::widget>(std::uint8_t{0}); })
        return W::template nodes<&P::widget>(0);
    else
        return W::template nodes<&P::widget>(0, 0);
}
}  // namespace detail

// The local index of an embedded widget's item (`local_of<&Button::label>()`): 0 its root, its
// other items numbered as the widget's shape numbers them (what `item_rect(local)` receives).
template <auto Item>
constexpr std::uint32_t local_of() {
    using W = decltype(detail::class_of(Item));
    using P = detail::LocalProbe<W>;
    constexpr auto shape = build_shape(detail::local_decls<W>());
    for (std::uint32_t n = 0; n < shape.nodes.size(); ++n) {
        const ItemTreeNode& node = shape.nodes[n];
        if (node.kind == ItemTreeNode::kItem && shape.items[node.item_slot].id == detail::chain_id<&P::widget, Item>())
            return n;
    }
    throw "local_of: the item is not an item of the widget";
}

// Joins node declarations (the host's own and its widgets' blocks) into one array.
template <std::size_t... N>
constexpr auto concat_nodes(const std::array<NodeDecl, N>&... parts) {
    std::array<NodeDecl, (N + ... + 0)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
    return out;
}
template <std::size_t... N>
constexpr auto concat_dynamic(const std::array<DynamicNodeDesc, N>&... parts) {
    std::array<DynamicNodeDesc, (N + ... + 0)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
    return out;
}

// The address of the field reached through Chain, as the owner of a widget's dynamic node.
template <auto... Chain>
constexpr void* (*owner_at())(TreeObject*) {
    return &detail::item_accessor<Chain...>;
}

// ---- typed bindings

enum class OwnerGone : std::uint8_t { Default, Stop };

template <class T, class W, class F, OwnerGone Gone>
struct OwnedBinding : RecordBinding<OwnedBinding<T, W, F, Gone>> {
    OwnedBinding(TreeWeak o, W* w) : owner(std::move(o)), object(w) {}
    TreeWeak owner;
    W* object;
    int evaluate_into(void* out) {
        TreeHandle keep = owner.upgrade();
        if (!keep) {
            if constexpr (Gone == OwnerGone::Stop) stop("a condition or model binding outlived its owner");
            return store_value<T>(out, T{});
        }
        return store_value<T>(out, F{}(*object));
    }
};

// Binds p to f(object); `owner` is the tree that holds `object` (the component itself, or the host
// of a widget). While the owner lives the value is f(object), afterwards the kind's default.
template <class T, class W, class F>
void bind_owned(Property<T>& p, const TreeInstance& owner, W& object, F) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                  "a binding is a function of its owner without captures");
    p.set_binding(new OwnedBinding<T, W, F, OwnerGone::Default>(owner.self.weak, &object));
}

// The same for conditions of conditional parts and models of repeaters: evaluating one after its
// owner is gone is a broken invariant and stops.
template <class T, class W, class F>
void bind_required(Property<T>& p, const TreeInstance& owner, W& object, F) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                  "a binding is a function of its owner without captures");
    p.set_binding(new OwnedBinding<T, W, F, OwnerGone::Stop>(owner.self.weak, &object));
}

// ---- placement and measurement

// A rectangle a parent gives a child, relative to the child's parent item.
struct Placement {
    Property<float> x;
    Property<float> y;
    Property<float> width;
    Property<float> height;
    ItemRect rect() const { return {x.get(), y.get(), width.get(), height.get()}; }
    // Sets all four (a widget with a fixed height keeps its own).
    void place(float px, float py, float w, float h) {
        x.set(px);
        y.set(py);
        width.set(w);
        height.set(h);
    }
};

// The layout query of a text item of `tree`, measured by the tree's window (created on first use;
// a window that cannot be created stops). Width -1: the item's own width.
LayoutConstraints measure_text(TreeInstance& tree, const TextItem& item, Orientation o, float width = -1.0f);
LayoutConstraints measure_text(TreeInstance& tree, const WrappingTextItem& item, Orientation o, float width = -1.0f);
LayoutConstraints measure_input(TreeInstance& tree, const TextInputItem& item, Orientation o);
// Runs `fn` on the UI thread once the work at hand is done, if `tree` still lives then.
void run_later(TreeInstance& tree, std::function<void()> fn);

// Work a part spreads over turns of the event loop (measuring a long list that arrives whole):
// the bindings that do a share of it read `round`; `ask_another` raises it once the work at hand
// is done, so those bindings run again then. One request at a time.
class LaterRounds {
public:
    Property<int> round;
    void ask_another(TreeInstance& owner) {
        if (asked_) return;
        asked_ = true;
        run_later(owner, [this] {
            asked_ = false;
            raise();
        });
    }
    // Runs the bindings again now.
    void raise() { round.set(round.get_untracked() + 1); }

private:
    bool asked_ = false;
};
// A text that has no item yet (a row a long list has not created), measured as a text item with
// these words, font size and weight would be.
LayoutConstraints measure_words(TreeInstance& tree, std::string_view text, float font_size, int font_weight,
                                TextShape shape, Orientation o, float width = -1.0f);

// A fixed size: min, max and preferred all `size`, with the given stretch.
LayoutConstraints fixed_size(float size, float stretch = 0);
// An inner element's constraints with `pad` added along the axis (a label inside a button, an
// input inside a field): min + pad; preferred (held within the inner min and max) + pad; max the
// larger of the inner max and min, + pad; the inner stretch.
LayoutConstraints padded(const LayoutConstraints& inner, float pad);
// How a widget reports the vertical constraints of the one line it holds: min at least 0, max
// finite and not below min, preferred between them, stretch finite.
LayoutConstraints one_line_vertical(const LayoutConstraints& inner);

// The larger of preferred and minimum: the size an element takes when nothing else decides.
inline float natural_size(const LayoutConstraints& c) { return c.preferred > c.min ? c.preferred : c.min; }

// ---- embedded widgets

// What every widget keeps: where it sits in its host.
class EmbeddedWidget : public Placement {
public:
    // The local index of a host node, when the node is this widget's (children: 1..child_count).
    std::optional<std::uint32_t> local_index(std::uint32_t node, std::uint32_t child_count) const {
        if (host_ == nullptr) return std::nullopt;
        if (node == root_node_) return 0;
        if (node >= first_child_ && node - first_child_ < child_count) return node - first_child_ + 1;
        return std::nullopt;
    }
    std::uint32_t root_node() const { return root_node_; }
    std::uint32_t first_child() const { return first_child_; }
    // The host tree; a widget used before its init stops.
    TreeInstance& host() const {
        if (host_ == nullptr) stop("a widget used before its init");
        return *host_;
    }
    // The host node of a local index (0: the root).
    std::uint32_t host_node(std::uint32_t local) const { return local == 0 ? root_node_ : first_child_ + local - 1; }

protected:
    void attach(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
        host_ = &host;
        root_node_ = root_node;
        first_child_ = first_child;
    }

private:
    TreeInstance* host_ = nullptr;
    std::uint32_t root_node_ = 0;
    std::uint32_t first_child_ = 0;
};

template <auto... Fields>
struct Widgets {};

// A widget made of the widgets its `Parts` name.
template <class W>
concept CompositeWidget = requires { typename W::Parts; };

// The defaults of a tree that embeds widgets: the three per-item operations go to the widget that
// owns the node, every other node to the host's `own_*` answers.
template <class D, class Base = TreeKind<D>>
class WidgetHost : public Base {
public:
    using HostedWidgets = Widgets<>;

    ItemRect item_rect(std::uint32_t node) const {
        ItemRect r;
        if (forward(node, [&](const auto& w, std::uint32_t local) { r = w.item_rect(local); })) return r;
        return derived_host().own_item_rect(node);
    }
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
        bool answered = false;
        if (forward(node, [&](const auto& w, std::uint32_t local) { answered = w.accessible_text(local, kind, out); }))
            return answered;
        return derived_host().own_accessible_text(node, kind, out);
    }
    void run_accessible_action(std::uint32_t node, const AccessibleAction& action) {
        D& d = static_cast<D&>(*this);
        if (forward_mut(node, [&](auto& w, std::uint32_t local) { w.run_accessible_action(local, action); })) return;
        d.own_accessible_action(node, action);
    }

    ItemRect own_item_rect(std::uint32_t) const { return {}; }
    bool own_accessible_text(std::uint32_t, std::uint32_t, std::string&) const { return false; }
    void own_accessible_action(std::uint32_t, const AccessibleAction&) {}

protected:
    // Runs the widget's init with its host nodes, worked out from the tree's shape (for a widget
    // made of widgets, each part's init, then its own).
    template <auto Field>
    void init_widget() {
        using W = std::remove_reference_t<decltype(std::declval<D&>().*Field)>;
        if constexpr (CompositeWidget<W>) {
            [this]<auto... Parts>(Widgets<Parts...>) { (init_at<Field, Parts>(), ...); }(typename W::Parts{});
            (static_cast<D*>(this)->*Field).init(*this);
        } else {
            init_at<Field>();
        }
    }

private:
    // The init of the widget reached through Chain.
    template <auto... Chain>
    void init_at() {
        using W = std::remove_reference_t<decltype(*detail::member_chain<Chain...>(std::declval<D*>()))>;
        static_assert(W::kChildCount + 1 == detail::local_decls<W>().size(),
                      "a widget's child count is the number of its nodes below its root");
        constexpr std::uint32_t root = node_of<Chain..., W::root_item>();
        constexpr std::uint32_t first = tree_shape<D>.nodes[root].first_child;
        detail::member_chain<Chain...>(static_cast<D*>(this))->init(*this, root, first);
    }

    const D& derived_host() const { return static_cast<const D&>(*this); }
    template <class F>
    bool forward(std::uint32_t node, F&& f) const {
        return [&]<auto... Fs>(Widgets<Fs...>) {
            return (one<Fs>(derived_host(), node, f) || ... || false);
        }(typename D::HostedWidgets{});
    }
    template <class F>
    bool forward_mut(std::uint32_t node, F&& f) {
        return [&]<auto... Fs>(Widgets<Fs...>) {
            return (one<Fs>(static_cast<D&>(*this), node, f) || ... || false);
        }(typename D::HostedWidgets{});
    }
    template <auto Field, class Self, class F>
    static bool one(Self& d, std::uint32_t node, F& f) {
        auto& w = d.*Field;
        using W = std::remove_cvref_t<decltype(w)>;
        if constexpr (CompositeWidget<W>) {
            return [&]<auto... Parts>(Widgets<Parts...>) {
                return (one<Parts>(w, node, f) || ... || false);
            }(typename W::Parts{});
        } else {
            if (auto local = w.local_index(node, W::kChildCount)) {
                f(w, *local);
                return true;
            }
            return false;
        }
    }
};

}  // namespace mirevox::ui
