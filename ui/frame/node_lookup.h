// Node numbers of a tree's items, looked up at compile time from the tree's declared shape, so no
// component works them out by hand: `node_of<Tree, &Tree::field>()`, or through the fields of an
// inlined sub-component, `node_of<Tree, &Tree::sidebar, &Sidebar::logo>()`.
#pragma once

#include <cstdint>

#include "ui/structure/tree.h"

namespace mirevox::ui {

template <class Tree, auto M, auto... Rest>
constexpr std::uint32_t node_of() {
    constexpr auto& shape = tree_shape<Tree>;
    constexpr void* (*accessor)(TreeObject*) = &detail::item_accessor<M, Rest...>;
    for (std::uint32_t n = 0; n < shape.nodes.size(); ++n) {
        const ItemTreeNode& node = shape.nodes[n];
        if (node.kind == ItemTreeNode::kItem && shape.items[node.item_slot].get == accessor) return n;
    }
    throw "node_of: the item is not declared in the tree's nodes()";
}

}  // namespace mirevox::ui
