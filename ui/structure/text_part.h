// Parts that are one text, and the measurement of a text part.
//
// `measure_text_part` asks the text item at `text_node` of `tree` for its constraints, measured by
// the renderer of the tree's window (the window backend is created on first use). Orientation 1 is
// vertical, every other value horizontal. Nothing is cached here: the parents' layout bindings
// keep results until something they read changes (the backend caches measurements per tree).
//
// `OneTextPart<D, TextT>` is the shared template of the one-text parts: one accessible text node
// (the shared one-node array), role text for node 0, the shown text as its label, the text-part
// constraints, `height_for_width`, and `item_rect` of node 0 from `D::text_rect()`.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

LayoutConstraints measure_text_part(TreeInstance& tree, std::uint32_t text_node, std::uint8_t orientation,
                                    float width);
// The vertical constraints at width w, with the extra word 0.
LayoutCell text_part_height_for_width(TreeInstance& tree, std::uint32_t text_node, float w);

// The node array every one-text part shares.
inline constexpr std::array<ItemTreeNode, 1> kOneTextNodes{{ItemTreeNode{ItemTreeNode::kItem, 1, 0, 1, 0, 0, 0}}};

template <class D, class TextT = TextItem>
class OneTextPart : public TreeKind<D> {
public:
    TextT text;

    static constexpr auto nodes() { return std::array{item<&OneTextPart::text>(0)}; }
    static constexpr std::uint32_t text_node() { return node_of<&OneTextPart::text>(); }
    std::span<const ItemTreeNode> item_tree_nodes() const { return kOneTextNodes; }
    std::uint8_t item_role(std::uint32_t i) const { return i == text_node() ? ROLE_TEXT : ROLE_NONE; }
    // Node 0, LABEL: the text shown (tracked).
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
        if (i != text_node() || kind != LABEL) return false;
        out = this->derived().label();
        return true;
    }
    std::string label() const { return text.text.get(); }
    ItemRect item_rect(std::uint32_t i) const { return i == text_node() ? this->derived().text_rect() : ItemRect{}; }
    // Default geometry: the text item's own size at the origin.
    ItemRect text_rect() const { return ItemRect{0, 0, text.width.get(), text.height.get()}; }
    LayoutConstraints layout_constraints(std::uint8_t o) { return measure_text_part(*this, text_node(), o, -1.0f); }
    LayoutCell height_for_width(float w) { return text_part_height_for_width(*this, text_node(), w); }
};

}  // namespace mirevox::ui
