/*
 * Drops counts on a tree's allocation: the last strong handle destroys the object in place, and
 * the last weak count frees the storage at the size `destroy` answered.
 */
#include "ui/toolkit/item_tree.h"

namespace mirevox::ui {

void TreeHandle::reset() {
    ControlBlock* cb = std::exchange(cb_, nullptr);
    if (cb == nullptr || --cb->strong > 0) return;
    cb->freed = cb->table->destroy(cb->object);
    cb->object = nullptr;
    // Drops the one weak count that all strong handles share.
    TreeWeak::release(cb);
}

void TreeWeak::reset() {
    if (ControlBlock* cb = std::exchange(cb_, nullptr)) release(cb);
}

void TreeWeak::release(ControlBlock* cb) {
    if (--cb->weak == 0) cb->table->free_storage(cb, cb->freed.size, cb->freed.align);
}

void free_tree_storage(void* storage, std::size_t size, std::size_t align) {
    ::operator delete(storage, size, std::align_val_t(align));
}

}  // namespace mirevox::ui
