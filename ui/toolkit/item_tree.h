// The item-tree object model.
//
// Every tree instance lives in one allocation: a `ControlBlock` (table, strong and weak counts,
// size) followed by the tree object (a class derived from `TreeObject`). `TreeHandle` is a strong
// handle, `TreeWeak` a weak one; counts are single-threaded (UI thread only). The last strong
// handle runs the table's `destroy` (fields destroyed in place), the last weak one its
// `free_storage`. The table's address is the tree kind's identity.
//
// A tree's static node array (`ItemTreeNode`) lists item nodes and dynamic nodes (conditional
// parts, repeaters); `walk_children` is the common walk over it. Visitors are passed as
// `VisitorRef` (two words, no allocation).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/toolkit/geometry.h"
#include "ui/toolkit/items.h"
#include "ui/toolkit/stop.h"

namespace mirevox::ui {

class WindowBackend;
class ToolkitContext;
struct ItemTreeTable;
class TreeObject;

inline constexpr std::uint64_t kWalkContinue = ~std::uint64_t{0};  // -1: go on / walk completed
inline constexpr std::uint64_t kNoInstanceIndex = ~std::uint64_t{0};

enum class VisitOrder : std::uint8_t { Forward = 0, Reverse = 1 };

struct ItemTreeNode {
    static constexpr std::uint8_t kItem = 0;
    static constexpr std::uint8_t kDynamic = 1;
    std::uint8_t kind = kItem;
    std::uint8_t accessible = 0;
    std::uint32_t child_count = 0;
    std::uint32_t first_child = 0;
    std::uint32_t parent_entry = 0;
    std::uint32_t item_slot = 0;      // item nodes
    std::uint32_t dynamic_index = 0;  // dynamic nodes
    bool operator==(const ItemTreeNode&) const = default;
};

struct StorageLayout {
    std::size_t size = 0;
    std::size_t align = 0;
};

struct ControlBlock {
    const ItemTreeTable* table;
    TreeObject* object;
    std::uint32_t strong;
    std::uint32_t weak;  // the strong handles together hold one weak count
    StorageLayout freed{};  // what `destroy` answered, for the last weak handle
};

// Base of every tree object.
class TreeObject {
public:
    TreeObject() = default;
    TreeObject(const TreeObject&) = delete;
    TreeObject& operator=(const TreeObject&) = delete;
    const ItemTreeTable* table() const { return block_->table; }
    ControlBlock* control_block() const { return block_; }

private:
    template <class T>
    friend class TreeAllocator;
    ControlBlock* block_ = nullptr;
};

class TreeWeak;

class TreeHandle {
public:
    TreeHandle() = default;
    TreeHandle(const TreeHandle& o) : cb_(o.cb_) {
        if (cb_ != nullptr) ++cb_->strong;
    }
    TreeHandle(TreeHandle&& o) noexcept : cb_(std::exchange(o.cb_, nullptr)) {}
    TreeHandle& operator=(TreeHandle o) noexcept {
        std::swap(cb_, o.cb_);
        return *this;
    }
    ~TreeHandle() { reset(); }
    void reset();

    explicit operator bool() const { return cb_ != nullptr; }
    TreeObject* get() const { return cb_ != nullptr ? cb_->object : nullptr; }
    const ItemTreeTable* table() const { return cb_ != nullptr ? cb_->table : nullptr; }
    TreeWeak downgrade() const;
    bool operator==(const TreeHandle& o) const { return cb_ == o.cb_; }

    // Takes over a block whose strong count already counts this handle.
    static TreeHandle adopt(ControlBlock* cb) {
        TreeHandle h;
        h.cb_ = cb;
        return h;
    }

private:
    ControlBlock* cb_ = nullptr;
};

class TreeWeak {
public:
    TreeWeak() = default;
    explicit TreeWeak(ControlBlock* cb) : cb_(cb) {
        if (cb_ != nullptr) ++cb_->weak;
    }
    TreeWeak(const TreeWeak& o) : TreeWeak(o.cb_) {}
    TreeWeak(TreeWeak&& o) noexcept : cb_(std::exchange(o.cb_, nullptr)) {}
    TreeWeak& operator=(TreeWeak o) noexcept {
        std::swap(cb_, o.cb_);
        return *this;
    }
    ~TreeWeak() { reset(); }
    void reset();

    // Empty when the tree has been destroyed (or was never set).
    TreeHandle upgrade() const {
        if (cb_ == nullptr || cb_->strong == 0) return {};
        ++cb_->strong;
        return TreeHandle::adopt(cb_);
    }
    bool alive() const { return cb_ != nullptr && cb_->strong > 0; }
    bool empty() const { return cb_ == nullptr; }
    bool same_tree(const TreeWeak& o) const { return cb_ == o.cb_; }
    // The object while alive, else null (no count taken).
    TreeObject* peek() const { return alive() ? cb_->object : nullptr; }

private:
    friend class TreeHandle;
    static void release(ControlBlock* cb);
    ControlBlock* cb_ = nullptr;
};

inline TreeWeak TreeHandle::downgrade() const { return TreeWeak(cb_); }

// A node of a tree.
struct WeakItem {
    TreeWeak tree;
    std::uint32_t index = 0;
};

// Half-open range of instance indices of a dynamic node.
struct IndexRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const IndexRange&) const = default;
};

// An accessibility action on a text input: kind 5 sets the value, kind 6 selects a byte range.
struct AccessibleAction {
    std::uint32_t kind = 0;
    std::string value;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// A visitor: (tree, node index, item) -> kWalkContinue to go on, anything else to stop.
class VisitorRef {
public:
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, VisitorRef>)
    VisitorRef(F& f)  // NOLINT: implicit on purpose
        : ctx_(static_cast<void*>(&f)), fn_([](void* c, TreeObject* t, std::uint32_t i, const ItemPointer& p) {
              return static_cast<std::uint64_t>((*static_cast<F*>(c))(t, i, p));
          }) {}
    std::uint64_t operator()(TreeObject* t, std::uint32_t i, const ItemPointer& p) const { return fn_(ctx_, t, i, p); }

private:
    void* ctx_;
    std::uint64_t (*fn_)(void*, TreeObject*, std::uint32_t, const ItemPointer&);
};

// The 22 operations of an item tree, in slot order.
struct ItemTreeTable {
    std::uint64_t (*visit_child_items)(TreeObject*, std::int64_t start, VisitOrder, VisitorRef);
    ItemPointer (*item_at)(TreeObject*, std::uint32_t node);
    IndexRange (*subtree_range)(TreeObject*, std::uint32_t dynamic_index);
    void (*subtree_instance)(TreeObject*, std::uint32_t dynamic_index, std::uint64_t instance, TreeWeak& out);
    std::span<const ItemTreeNode> (*item_tree_nodes)(TreeObject*);
    void (*parent_item)(TreeObject*, WeakItem& out);
    bool (*embed_tree)(TreeObject*, const TreeWeak& parent, std::uint32_t node);
    std::uint64_t (*instance_index)(TreeObject*);
    LayoutConstraints (*layout_constraints)(TreeObject*, std::uint8_t orientation);
    bool (*update_dynamic_nodes)(TreeObject*);
    ItemRect (*item_rect)(TreeObject*, std::uint32_t node);
    std::uint8_t (*item_role)(TreeObject*, std::uint32_t node);
    bool (*accessible_text)(TreeObject*, std::uint32_t node, std::uint32_t kind, std::string& out);
    void (*run_accessible_action)(TreeObject*, std::uint32_t node, const AccessibleAction&);
    std::uint32_t (*accessible_action_mask)(TreeObject*, std::uint32_t node);
    std::uintptr_t (*reserved_15)(TreeObject*);
    std::uintptr_t (*reserved_16)(TreeObject*);
    std::uintptr_t (*reserved_17)(TreeObject*);
    void (*window_handle)(TreeObject*, bool create, std::shared_ptr<WindowBackend>& out);
    void (*context_handle)(TreeObject*, std::shared_ptr<ToolkitContext>& out);
    StorageLayout (*destroy)(TreeObject*);
    void (*free_storage)(void* storage, std::size_t size, std::size_t align);
};

// Where the object of a T sits in its allocation, and the allocation's size and alignment.
template <class T>
class TreeAllocator {
public:
    static constexpr std::size_t kAlign = alignof(T) > alignof(ControlBlock) ? alignof(T) : alignof(ControlBlock);
    static constexpr std::size_t kOffset = (sizeof(ControlBlock) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr StorageLayout layout() { return {kOffset + sizeof(T), kAlign}; }

    // A new T with one strong handle.
    static TreeHandle allocate(const ItemTreeTable* table) {
        void* mem = ::operator new(kOffset + sizeof(T), std::align_val_t(kAlign));
        auto* cb = new (mem) ControlBlock{table, nullptr, 1, 1, {}};
        T* obj = new (static_cast<char*>(mem) + kOffset) T();
        cb->object = obj;
        obj->block_ = cb;
        return TreeHandle::adopt(cb);
    }
};

// The common `free_storage`.
void free_tree_storage(void* storage, std::size_t size, std::size_t align);

// The common walk over a node array: start -1 visits node 0 alone; otherwise the children of the
// item node `start`, forwards or in reverse. Dynamic nodes go to `dyn(dynamic_index, order, v)`.
// Answers kWalkContinue when completed, else the node index at which the walk stopped.
template <class ItemAt, class Dyn>
std::uint64_t walk_children(TreeObject* tree, std::span<const ItemTreeNode> nodes, std::int64_t start,
                            VisitOrder order, VisitorRef v, ItemAt&& item_at, Dyn&& dyn) {
    auto visit = [&](std::uint32_t i) -> std::uint64_t {
        const ItemTreeNode& n = nodes[i];
        std::uint64_t r = n.kind == ItemTreeNode::kItem ? v(tree, i, item_at(i)) : dyn(n.dynamic_index, order, v);
        return r == kWalkContinue ? kWalkContinue : i;
    };
    if (start == -1) return nodes.empty() ? kWalkContinue : visit(0);
    if (start < 0 || static_cast<std::uint64_t>(start) >= nodes.size()) stop("item tree walk: node index out of range", static_cast<unsigned long long>(start));
    const ItemTreeNode& parent = nodes[static_cast<std::size_t>(start)];
    if (parent.kind != ItemTreeNode::kItem) stop("item tree walk: start at a dynamic node", static_cast<unsigned long long>(start));
    for (std::uint32_t k = 0; k < parent.child_count; ++k) {
        std::uint32_t i = order == VisitOrder::Forward ? parent.first_child + k
                                                       : parent.first_child + parent.child_count - 1 - k;
        if (std::uint64_t r = visit(i); r != kWalkContinue) return r;
    }
    return kWalkContinue;
}

}  // namespace mirevox::ui
