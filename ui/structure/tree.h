// The item-tree machinery every component shares.
//
// A component is a class `X : TreeKind<X>` (or `RowTree<X, Row>` for a repeated row, or
// `OneTextPart<X, TextItem>` for a part that is one text). It declares as data:
//   static constexpr auto nodes();          // its node array (ui/toolkit/tree_shape.h)
//   static constexpr auto dynamic_nodes();  // one descriptor per dynamic index (optional)
// and hides the defaults it answers differently (item_rect, layout_constraints, accessible_text,
// parent_item, init ...). `tree_table<X>` is its 22-entry ItemTreeTable, built from those members.
// Code that names a node asks the shape for its number: `node_of<&X::field>()` (through widget
// and sub-component fields: `node_of<&X::field, &Widget::item>()`), never a number written by hand;
// where other code relies on a number, the component pins it with a `static_assert`.
//
// Instances are created by their parent (conditional parts, repeated rows), by a click handler
// (popups) or by the main window (the root); each holds its self handle, the parent link and a
// counted reference to the window's `UiSharedGlobals`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "src/records/result.h"
#include "ui/toolkit/dynamic.h"
#include "ui/toolkit/item_tree.h"
#include "ui/toolkit/tree_shape.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui {

class AppState;

// One per window, shared by every tree of that window.
struct UiSharedGlobals {
    std::shared_ptr<AppState> app_state;
    std::shared_ptr<StyleGlobal> style;
    std::shared_ptr<ToolkitContext> context;
    std::shared_ptr<WindowBackend> window_backend;  // created on first use, never replaced
    TreeWeak root;
};

// The window backend of these globals, created (and given the root tree) on first use. A context
// failure is answered unchanged; a root that is gone or a re-entrant first creation stops.
Result<std::shared_ptr<WindowBackend>> shared_window_handle(UiSharedGlobals& globals);

class TreeInstance;
// The window item of the root tree that `tree` belongs to, or null (no root, or the root is gone).
const WindowItem* root_window_item(const TreeInstance& tree);

struct ParentLink {
    TreeWeak tree;          // the tree this one hangs under
    void* owner = nullptr;  // the component or inlined sub-component that created it
    std::uint32_t node = 0; // the node of the parent this tree hangs under
};

struct SelfHandle {
    bool set = false;
    TreeWeak weak;
};

class TreeInstance : public TreeObject {
public:
    // Fields are destroyed in reverse order: self handle, parent link, then the globals last.
    std::shared_ptr<UiSharedGlobals> globals;
    ParentLink parent;
    SelfHandle self;

    // The component's constructor; runs once the links are set.
    void init() {}

    UiSharedGlobals& shared() const {
        if (!globals) stop("item tree without shared globals");
        return *globals;
    }
    AppState& app_state() const {
        UiSharedGlobals& g = shared();
        if (!g.app_state) stop("item tree without AppState");
        return *g.app_state;
    }
    // A strong handle of this tree; a self handle not set or gone stops.
    TreeHandle upgrade_self() const {
        if (!self.set) stop("item tree without a self handle");
        TreeHandle h = self.weak.upgrade();
        if (!h) stop("item tree used after it was destroyed");
        return h;
    }
    // The owner that created this tree, as T, while the parent tree lives; else null.
    template <class T>
    T* owner_as() const {
        return parent.tree.alive() ? static_cast<T*>(parent.owner) : nullptr;
    }
};

// Where a dynamic node's state lives and how its instances are made.
struct DynamicNodeDesc {
    ConditionalState* (*conditional)(TreeObject*) = nullptr;
    RepeaterBase* (*repeater)(TreeObject*) = nullptr;
    const ItemTreeTable* child_table = nullptr;  // conditionals: the expected child tree
    CreateFn create = nullptr;
    AfterCreateFn after_create = nullptr;
    void* (*owner)(TreeObject*) = nullptr;  // the component holding the node; null: the tree itself
};

template <class D>
struct TreeThunks;

template <class D>
constexpr ItemTreeTable make_table();

// The operation table of tree kind D (its address is the kind's identity).
template <class D>
inline constexpr ItemTreeTable tree_table = make_table<D>();

template <class D>
inline constexpr auto tree_shape = build_shape(D::nodes());

// ---- node numbers from the shape

// The node of the item reached through Chain (`&Host::field, &Widget::item`) in its tree.
template <auto First, auto... Rest>
constexpr std::uint32_t node_of() {
    using Host = decltype(detail::class_of(First));
    constexpr auto& shape = tree_shape<Host>;
    for (std::uint32_t n = 0; n < shape.nodes.size(); ++n) {
        const ItemTreeNode& node = shape.nodes[n];
        if (node.kind == ItemTreeNode::kItem && shape.items[node.item_slot].id == detail::chain_id<First, Rest...>())
            return n;
    }
    throw "node_of: the item is not a node of the tree";
}

// Whether the items' nodes follow one another in the order given: a run of nodes that code reads
// by position (`node - node_of<first>()`) pins its order with this in a `static_assert`.
template <auto... Items>
constexpr bool consecutive_nodes() {
    const std::array<std::uint32_t, sizeof...(Items)> n{node_of<Items>()...};
    for (std::size_t i = 1; i < n.size(); ++i)
        if (n[i] != n[0] + i) return false;
    return true;
}

// The node of a tree's dynamic index.
template <class Tree>
constexpr std::uint32_t dynamic_node_of(std::uint32_t dynamic_index) {
    return tree_shape<Tree>.dynamic_node[dynamic_index];
}

// Builds a tree instance with its links set and runs its init.
template <class T>
TreeHandle construct_tree(std::shared_ptr<UiSharedGlobals> globals, ParentLink link) {
    TreeHandle h = TreeAllocator<T>::allocate(&tree_table<T>);
    T& t = *static_cast<T*>(h.get());
    t.parent = std::move(link);
    t.globals = std::move(globals);
    t.self = SelfHandle{true, h.downgrade()};
    t.init();
    return h;
}

// The root of a window: records itself as the globals' root.
template <class T>
TreeHandle create_root(const std::shared_ptr<UiSharedGlobals>& globals) {
    TreeHandle h = construct_tree<T>(globals, ParentLink{});
    globals->root = h.downgrade();
    return h;
}

// A conditional part or row under `parent` at its node `parent_node`.
template <class Child>
TreeHandle create_instance(TreeObject* parent, std::uint32_t parent_node, void* owner) {
    auto* p = static_cast<TreeInstance*>(parent);
    if (!p->self.set) stop("creating a part: the parent has no self handle");
    TreeHandle keep = p->self.weak.upgrade();
    if (!keep) stop("creating a part: the parent tree is gone");
    if (!p->globals) stop("creating a part: the parent has no shared globals");
    return construct_tree<Child>(p->globals, ParentLink{p->self.weak, owner != nullptr ? owner : parent, parent_node});
}

// Confirms that a new instance is a Child with a usable self handle; changes nothing.
template <class Child>
void after_create(const TreeHandle& instance) {
    if (instance.table() != &tree_table<Child>) stop("a dynamic node holds an instance of another tree");
    static_cast<TreeInstance*>(instance.get())->upgrade_self();
}

// ---- repeated rows

template <class Row>
void update_row(const TreeHandle& instance, std::size_t i, const typename Row::RowData& row) {
    auto* r = static_cast<Row*>(instance.get());
    TreeHandle keep = r->upgrade_self();
    r->index.set(static_cast<std::int32_t>(i));
    r->data.set(row);
}

template <class Row>
struct RowShimsOf {
    static void row_update(RepeaterBase& rep, const TreeHandle& instance, std::size_t i) {
        using Data = typename Row::RowData;
        static_cast<Repeater<Data>&>(rep).with_row(i, [&](const Data& row) { update_row<Row>(instance, i, row); });
    }
    static void row_type_check(const TreeHandle& instance) {
        if (instance.table() != &tree_table<Row>) stop("a repeater holds a row of another tree");
    }
    static constexpr RowShims table{&create_instance<Row>, &row_update, &after_create<Row>, &row_type_check};
};

// The repeater of rows of tree kind Row (its model holds Row::RowData records).
template <class Row>
class RowRepeater : public Repeater<typename Row::RowData> {
public:
    RowRepeater() : Repeater<typename Row::RowData>(&RowShimsOf<Row>::table) {}
};

// ---- dynamic node descriptors

namespace detail {
template <class T, auto M, auto... Rest>
T* state_at(TreeObject* t) {
    return member_chain<M, Rest...>(static_cast<decltype(class_of(M))*>(t));
}
}  // namespace detail

// A conditional part of tree kind Child whose state is the field reached through Chain.
template <class Child, auto... Chain>
constexpr DynamicNodeDesc conditional_node(void* (*owner)(TreeObject*) = nullptr) {
    return DynamicNodeDesc{&detail::state_at<ConditionalState, Chain...>, nullptr, &tree_table<Child>,
                           &create_instance<Child>, &after_create<Child>, owner};
}

// A repeater whose state (a RowRepeater) is the field reached through Chain.
template <auto... Chain>
constexpr DynamicNodeDesc repeater_node(void* (*owner)(TreeObject*) = nullptr) {
    return DynamicNodeDesc{nullptr, &detail::state_at<RepeaterBase, Chain...>, nullptr, nullptr, nullptr, owner};
}

// ---- the defaults every tree answers

template <class D>
class TreeKind : public TreeInstance {
public:
    static constexpr bool is_root = false;
    static constexpr std::array<DynamicNodeDesc, 0> dynamic_nodes() { return {}; }

    std::uint64_t visit_child_items(std::int64_t start, VisitOrder order, VisitorRef v) {
        TreeHandle keep = upgrade_self();
        D& d = derived();
        return walk_children(
            this, d.item_tree_nodes(), start, order, v, [&](std::uint32_t i) { return d.item_at(i); },
            [&](std::uint32_t di, VisitOrder o, VisitorRef vv) { return d.visit_dynamic_node(di, o, vv); });
    }
    ItemPointer item_at(std::uint32_t i) {
        const auto& shape = tree_shape<D>;
        if (i >= shape.nodes.size()) stop("item_at: node index out of range", i);
        const ItemTreeNode& n = shape.nodes[i];
        if (n.kind != ItemTreeNode::kItem) stop("item_at: node is a dynamic node", i);
        const ItemSlot& s = shape.items[n.item_slot];
        return ItemPointer{s.kind, s.get(this)};
    }
    IndexRange subtree_range(std::uint32_t di) {
        const DynamicNodeDesc& desc = dynamic_desc(di);
        if (desc.conditional != nullptr) return conditional_range(*desc.conditional(this));
        return desc.repeater(this)->range();
    }
    void subtree_instance(std::uint32_t di, std::uint64_t i, TreeWeak& out) {
        const DynamicNodeDesc& desc = dynamic_desc(di);
        if (desc.conditional != nullptr) {
            const ConditionalState& s = *desc.conditional(this);
            s.borrow.check_readable();
            if (i != 0 || !s.instance) return;
            if (s.instance.table() != desc.child_table) stop("subtree_instance: instance of another tree");
            out = s.instance.downgrade();
            return;
        }
        RepeaterBase* r = desc.repeater(this);
        if (const TreeHandle* inst = r->instance_at(i)) {
            r->shims()->row_type_check(*inst);
            out = inst->downgrade();
        }
    }
    std::span<const ItemTreeNode> item_tree_nodes() const { return tree_shape<D>.nodes; }
    void parent_item(WeakItem& out) const {
        if (parent.tree.alive()) out = WeakItem{parent.tree, parent.node};
    }
    bool embed_tree(const TreeWeak&, std::uint32_t) const {
        if (!D::is_root) stop("embedding an item tree is not supported");
        return false;
    }
    std::uint64_t instance_index() const { return kNoInstanceIndex; }
    LayoutConstraints layout_constraints(std::uint8_t) const { return {}; }
    bool update_dynamic_nodes() {
        constexpr auto descs = D::dynamic_nodes();
        bool changed = false;
        for (std::uint32_t di = 0; di < descs.size(); ++di) {
            const DynamicNodeDesc& desc = descs[di];
            std::uint32_t node = tree_shape<D>.dynamic_node[di];
            void* owner = desc.owner != nullptr ? desc.owner(this) : static_cast<void*>(this);
            if (desc.conditional != nullptr) {
                if (update_conditional(*desc.conditional(this), this, node, owner, desc.create, desc.after_create))
                    changed = true;
            } else {
                RepeaterBase* r = desc.repeater(this);
                r->set_owner(owner);
                if (r->update(this, node)) changed = true;
            }
        }
        return changed;
    }
    ItemRect item_rect(std::uint32_t) const { return {}; }
    std::uint8_t item_role(std::uint32_t i) const {
        const auto& shape = tree_shape<D>;
        return i < shape.nodes.size() ? shape.roles[i] : ROLE_NONE;
    }
    bool accessible_text(std::uint32_t, std::uint32_t, std::string&) const { return false; }
    void run_accessible_action(std::uint32_t, const AccessibleAction&) {}
    std::uint32_t accessible_action_mask(std::uint32_t i) const {
        const auto& shape = tree_shape<D>;
        if (i >= shape.nodes.size() || shape.nodes[i].kind != ItemTreeNode::kItem) return 0;
        return shape.items[shape.nodes[i].item_slot].kind->kind == ItemKind::TextInput ? TEXT_INPUT_ACTIONS : 0;
    }
    void window_handle(bool create, std::shared_ptr<WindowBackend>& out) {
        UiSharedGlobals& g = shared();
        if (!create) {
            out = g.window_backend;
            return;
        }
        auto backend = shared_window_handle(g);
        if (!backend) stop("the window backend cannot be created");
        out = *backend;
    }
    void context_handle(std::shared_ptr<ToolkitContext>& out) const { out = shared().context; }
    std::uint64_t visit_dynamic_node(std::uint32_t di, VisitOrder order, VisitorRef v) {
        const DynamicNodeDesc& desc = dynamic_desc(di);
        if (desc.conditional != nullptr) return visit_conditional(*desc.conditional(this), order, v);
        return desc.repeater(this)->visit(order, v);
    }

protected:
    D& derived() { return static_cast<D&>(*this); }
    const D& derived() const { return static_cast<const D&>(*this); }
    static const DynamicNodeDesc& dynamic_desc(std::uint32_t di) {
        static constexpr auto descs = D::dynamic_nodes();
        if (di >= descs.size()) stop("invalid dyn_index", di);
        return descs[di];
    }
};

// A repeated row: its model index and a copy of its model row.
template <class D, class Row>
class RowTree : public TreeKind<D> {
public:
    using RowData = Row;
    Property<std::int32_t> index;
    Property<Row> data;
    std::uint64_t instance_index() const {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(index.get()));
    }
};

template <class D>
struct TreeThunks {
    static D* d(TreeObject* t) { return static_cast<D*>(t); }
    static std::uint64_t visit_child_items(TreeObject* t, std::int64_t s, VisitOrder o, VisitorRef v) {
        return d(t)->visit_child_items(s, o, v);
    }
    static ItemPointer item_at(TreeObject* t, std::uint32_t i) { return d(t)->item_at(i); }
    static IndexRange subtree_range(TreeObject* t, std::uint32_t di) { return d(t)->subtree_range(di); }
    static void subtree_instance(TreeObject* t, std::uint32_t di, std::uint64_t i, TreeWeak& out) {
        d(t)->subtree_instance(di, i, out);
    }
    static std::span<const ItemTreeNode> item_tree_nodes(TreeObject* t) { return d(t)->item_tree_nodes(); }
    static void parent_item(TreeObject* t, WeakItem& out) { d(t)->parent_item(out); }
    static bool embed_tree(TreeObject* t, const TreeWeak& p, std::uint32_t n) { return d(t)->embed_tree(p, n); }
    static std::uint64_t instance_index(TreeObject* t) { return d(t)->instance_index(); }
    static LayoutConstraints layout_constraints(TreeObject* t, std::uint8_t o) { return d(t)->layout_constraints(o); }
    static bool update_dynamic_nodes(TreeObject* t) { return d(t)->update_dynamic_nodes(); }
    static ItemRect item_rect(TreeObject* t, std::uint32_t i) { return d(t)->item_rect(i); }
    static std::uint8_t item_role(TreeObject* t, std::uint32_t i) { return d(t)->item_role(i); }
    static bool accessible_text(TreeObject* t, std::uint32_t i, std::uint32_t k, std::string& out) {
        return d(t)->accessible_text(i, k, out);
    }
    static void run_accessible_action(TreeObject* t, std::uint32_t i, const AccessibleAction& a) {
        d(t)->run_accessible_action(i, a);
    }
    static std::uint32_t accessible_action_mask(TreeObject* t, std::uint32_t i) {
        return d(t)->accessible_action_mask(i);
    }
    static std::uintptr_t reserved(TreeObject*) { return 0; }
    static void window_handle(TreeObject* t, bool create, std::shared_ptr<WindowBackend>& out) {
        d(t)->window_handle(create, out);
    }
    static void context_handle(TreeObject* t, std::shared_ptr<ToolkitContext>& out) { d(t)->context_handle(out); }
    // Unregisters the tree from its window backend, then destroys its fields in place.
    static StorageLayout destroy(TreeObject* t) {
        D* x = d(t);
        UiSharedGlobals& g = x->shared();
        if (g.window_backend) g.window_backend->unregister_tree(&tree_table<D>, t);
        x->~D();
        return TreeAllocator<D>::layout();
    }
};

template <class D>
constexpr ItemTreeTable make_table() {
    static_assert(tree_shape<D>.dynamic_count == D::dynamic_nodes().size(),
                  "every dynamic node needs one descriptor");
    using T = TreeThunks<D>;
    return ItemTreeTable{&T::visit_child_items,
                         &T::item_at,
                         &T::subtree_range,
                         &T::subtree_instance,
                         &T::item_tree_nodes,
                         &T::parent_item,
                         &T::embed_tree,
                         &T::instance_index,
                         &T::layout_constraints,
                         &T::update_dynamic_nodes,
                         &T::item_rect,
                         &T::item_role,
                         &T::accessible_text,
                         &T::run_accessible_action,
                         &T::accessible_action_mask,
                         &T::reserved,
                         &T::reserved,
                         &T::reserved,
                         &T::window_handle,
                         &T::context_handle,
                         &T::destroy,
                         &free_tree_storage};
}

}  // namespace mirevox::ui
