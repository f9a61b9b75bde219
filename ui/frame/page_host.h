// What a child of the shell's page column (the session header and every page) reads of the shell
// that holds it: its cell. A child lies at x 0 with the column's width, at the y and with the
// height of its cell in the column; all four read 0 once the shell is gone. Every read is tracked,
// so a binding or a frame that asked is redone when the column is laid out again.
#pragma once

#include <cstdint>

#include "ui/structure/tree.h"
#include "ui/toolkit/geometry.h"

namespace mirevox::ui {

class PageHost {
public:
    // The rectangle of the cell that holds the child at the host's node `node`, relative to the
    // page column.
    virtual ItemRect page_cell(std::uint32_t node) const = 0;

protected:
    PageHost() = default;
    ~PageHost() = default;
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;
};

// The rectangle of a page-column child's root item (its item_rect of node 0).
inline ItemRect page_rect(const TreeInstance& child) {
    const PageHost* host = child.owner_as<PageHost>();
    return host != nullptr ? host->page_cell(child.parent.node) : ItemRect{};
}

}  // namespace mirevox::ui
