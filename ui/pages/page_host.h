// What a child of the shell's page column (the session header and every page) reads of the shell
// that holds it: the `Placement` of its cell, given as the child's owner. A child lies at x 0 with
// the column's width, at the y and with the height of its cell in the column; all four read 0
// once the shell is gone. The reads are tracked, so a binding or a frame that asked is redone when
// the column is laid out again. (The component harness gives a component the same kind of owner.)
#pragma once

#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/geometry.h"

namespace mirevox::ui {

// The rectangle of a page-column child's root item (its item_rect of node 0).
inline ItemRect page_rect(const TreeInstance& child) {
    const Placement* cell = child.owner_as<Placement>();
    return cell != nullptr ? cell->rect() : ItemRect{};
}

}  // namespace mirevox::ui
