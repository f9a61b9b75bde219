// Declaring a tree's static shape as data.
//
// A tree lists its nodes once, in the order they are written when nested (pre-order), each with
// its depth: items name a field of the tree (`item<&Tree::field>(depth)`, or a chain through
// sub-component fields `item<&Tree::entry, &Entry::label>(depth)`), dynamic nodes their dynamic
// index (`dynamic(depth, index)`). `build_shape` numbers them at compile time: the root is node 0,
// then, visiting parents in pre-order, each parent's children take the next run of numbers (so the
// root's children are 1..n and a deeper parent's run follows the runs of the parents before it).
// Item slots follow node numbers (dynamic nodes take none). Roles come from the item kinds (texts,
// images, text inputs) unless a declaration overrides them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>

#include "ui/toolkit/item_tree.h"

namespace mirevox::ui {

struct NodeDecl {
    std::uint8_t depth = 0;
    const ItemKindInfo* kind = nullptr;  // item nodes
    std::uint32_t dynamic_index = 0;
    void* (*item)(TreeObject*) = nullptr;
    int role = -1;  // -1: the kind's role
    bool is_dynamic = false;
    std::uint64_t item_id = 0;  // which field chain the item is (compile-time lookups compare it)
};

struct ItemSlot {
    const ItemKindInfo* kind = nullptr;
    void* (*get)(TreeObject*) = nullptr;
    std::uint64_t id = 0;
};

namespace detail {
template <class C, class M>
C class_of(M C::*);

template <auto M, auto... Rest, class Obj>
constexpr auto* member_chain(Obj* o) {
    auto* p = &(o->*M);
    if constexpr (sizeof...(Rest) == 0) return p;
    else return member_chain<Rest...>(p);
}

// A number for a field chain, usable at compile time (function addresses cannot be compared in
// every build): a hash of the chain as the compiler spells it.
constexpr std::uint64_t fnv1a(const char* s) {
    std::uint64_t h = 1469598103934665603ull;
    for (; *s != 0; ++s) {
        h ^= static_cast<unsigned char>(*s);
        h *= 1099511628211ull;
    }
    return h;
}
template <auto... Chain>
constexpr std::uint64_t chain_id() {
    return fnv1a(std::source_location::current().function_name());
}

template <auto M, auto... Rest>
void* item_accessor(TreeObject* t) {
    using Owner = decltype(class_of(M));
    return static_cast<void*>(member_chain<M, Rest...>(static_cast<Owner*>(t)));
}
}  // namespace detail

// An item node for a field of the tree (through sub-component fields when more are given).
template <auto M, auto... Rest>
constexpr NodeDecl item(std::uint8_t depth, int role = -1) {
    using T = std::remove_pointer_t<decltype(detail::member_chain<M, Rest...>(
        static_cast<decltype(detail::class_of(M))*>(nullptr)))>;
    return NodeDecl{depth, &kind_info(T::kind), 0, &detail::item_accessor<M, Rest...>, role, false,
                    detail::chain_id<M, Rest...>()};
}

constexpr NodeDecl dynamic(std::uint8_t depth, std::uint32_t index) { return NodeDecl{depth, nullptr, index, nullptr, -1, true, 0}; }

template <std::size_t N>
struct TreeShape {
    std::array<ItemTreeNode, N> nodes{};
    std::array<ItemSlot, N> items{};
    std::array<std::uint8_t, N> roles{};         // by node index
    std::array<std::uint32_t, N> dynamic_node{};  // node index of each dynamic index
    std::uint32_t item_count = 0;
    std::uint32_t dynamic_count = 0;
};

template <std::size_t N>
constexpr TreeShape<N> build_shape(const std::array<NodeDecl, N>& d) {
    TreeShape<N> s{};
    std::array<std::size_t, N> parent{};  // declaration index of the parent
    std::array<std::uint32_t, N> number{};
    std::array<std::size_t, N> stack{};
    std::size_t depth = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (i == 0 ? d[0].depth != 0 : (d[i].depth == 0 || d[i].depth > depth + 1)) throw "bad node depth";
        depth = d[i].depth;
        stack[depth] = i;
        parent[i] = depth == 0 ? 0 : stack[depth - 1];
        if (depth > 0 && d[parent[i]].is_dynamic) throw "a dynamic node has no children";
    }
    std::uint32_t next = 1;
    number[0] = 0;
    for (std::size_t p = 0; p < N; ++p) {  // parents in pre-order
        ItemTreeNode& node = s.nodes[number[p]];
        node.first_child = next;
        for (std::size_t c = p + 1; c < N; ++c)
            if (d[c].depth > 0 && parent[c] == p) {
                number[c] = next++;
                ++node.child_count;
            }
    }
    for (std::size_t i = 0; i < N; ++i) {
        ItemTreeNode& node = s.nodes[number[i]];
        node.parent_entry = i == 0 ? 0 : number[parent[i]];
        if (d[i].is_dynamic) {
            node = ItemTreeNode{ItemTreeNode::kDynamic, 0, 0, 0, node.parent_entry, 0, d[i].dynamic_index};
            if (d[i].dynamic_index >= N) throw "dynamic index out of range";
            s.dynamic_node[d[i].dynamic_index] = number[i];
            ++s.dynamic_count;
        } else {
            int role = d[i].role >= 0 ? d[i].role : d[i].kind->role;
            s.roles[number[i]] = static_cast<std::uint8_t>(role);
            node.accessible = role != 0 ? 1 : 0;
        }
    }
    for (std::uint32_t n = 0; n < N; ++n) {  // item slots in node order
        for (std::size_t i = 0; i < N; ++i)
            if (number[i] == n && !d[i].is_dynamic) {
                s.nodes[n].item_slot = s.item_count;
                s.items[s.item_count++] = ItemSlot{d[i].kind, d[i].item, d[i].item_id};
            }
    }
    return s;
}

}  // namespace mirevox::ui
