#include "ui/toolkit/property.h"

#include <algorithm>
#include <utility>

namespace mirevox::ui {

namespace {
Observer* g_current = nullptr;  // the evaluation that is recording reads
std::uint64_t g_epoch = 0;
}  // namespace

// Whatever read a source that goes away must be computed again: its value may have come from that
// source (a binding of a part whose parent was dropped then answers its owner-gone default).
Dependable::~Dependable() {
    DepNode* n = std::exchange(head_, nullptr);
    while (n != nullptr) {
        DepNode* next = n->next;
        n->source = nullptr;
        if (n->observer->hears(*n)) n->observer->set_dirty();
        n = next;
    }
}

void Dependable::track() const {
    if (g_current == nullptr) return;
    // The same evaluation reading the same source again adds no second edge.
    if (last_reader_ == g_current && last_epoch_ == g_current->epoch_) return;
    last_reader_ = g_current;
    last_epoch_ = g_current->epoch_;
    g_current->link(*this);
}

void Dependable::notify() {
    for (DepNode* n = head_; n != nullptr; n = n->next)
        if (n->observer->hears(*n)) n->observer->set_dirty();
}

void Dependable::notify_maybe() {
    for (DepNode* n = head_; n != nullptr; n = n->next) {
        Observer* o = n->observer;
        if (!o->hears(*n) || o->state_ == Observer::State::Dirty) continue;
        if (!n->maybe) {
            n->maybe = true;
            if (o->keeps_maybes_) static_cast<ChangeTracker*>(o)->maybes_.push_back(n);
        }
        o->mark(Observer::State::Maybe);
    }
}

bool Observer::settle() {
    if (state_ != State::Maybe) return state_ == State::Dirty;
    // Each read that may have changed is brought up to date; a binding whose value changed makes
    // this observer dirty as it tells its readers. What is read first goes first: a later read
    // may only matter while an earlier one holds (the other side of a condition).
    const auto check = [this](DepNode* n) {
        if (!n->maybe) return;
        n->maybe = false;
        if (state_ == State::Dirty) return;
        if (n->source == nullptr) {
            state_ = State::Dirty;  // gone since (it told us so, but only while we listened)
            return;
        }
        static_cast<const PropertyBase*>(n->source)->refresh_any();
    };
    if (keeps_maybes_) {
        std::vector<DepNode*>& maybes = static_cast<ChangeTracker*>(this)->maybes_;
        // The list is taken first: a refresh may tell this observer of another maybe.
        for (std::size_t i = 0; i < maybes.size(); ++i) check(maybes[i]);
        maybes.clear();
    } else {
        for (std::size_t i = 0; i < used_; ++i) check(nodes_[i].get());
    }
    if (state_ == State::Maybe) state_ = State::Clean;
    return state_ == State::Dirty;
}

void Observer::drop(DepNode* n) const {
    if (n->source != nullptr && n->source->last_reader_ == this) n->source->last_reader_ = nullptr;
    detach(n);
}

void Observer::detach(DepNode* n) {
    if (n->source != nullptr) {
        if (n->prev != nullptr) n->prev->next = n->next;
        else n->source->head_ = n->next;
        if (n->next != nullptr) n->next->prev = n->prev;
    }
    n->source = nullptr;
    n->prev = n->next = nullptr;
}

Observer::~Observer() { unlink_all(); }

Observer::Scope::Scope(Observer& o) : self(o), previous(g_current) {
    if (o.recording_ == 0) {
        o.kept_ = o.used_;
        o.used_ = 0;
    } else {
        o.unlink_all();  // an evaluation inside its own: the inner one starts afresh
    }
    ++o.recording_;
    o.epoch_ = ++g_epoch;
    o.state_ = State::Clean;
    if (o.keeps_maybes_) static_cast<ChangeTracker&>(o).maybes_.clear();  // each read again clears its mark
    g_current = &o;
}

Observer::Scope::~Scope() {
    Observer& o = self;
    // What the one before read and this one did not is no longer a dependency.
    for (std::size_t i = o.used_; i < o.kept_; ++i) o.drop(o.nodes_[i].get());
    o.kept_ = 0;
    --o.recording_;
    g_current = previous;
}

void Observer::link(const Dependable& source) {
    auto& src = const_cast<Dependable&>(source);
    DepNode* n;
    if (used_ < kept_) {
        n = nodes_[used_++].get();
        n->epoch = static_cast<std::uint32_t>(epoch_);
        n->maybe = false;  // read now, so up to date
        if (n->source == &src) return;  // read at the same place as last time: still linked
        detach(n);
    } else {
        if (used_ == nodes_.size()) nodes_.push_back(std::make_unique<DepNode>());
        n = nodes_[used_++].get();
        n->epoch = static_cast<std::uint32_t>(epoch_);
        n->maybe = false;
    }
    n->source = &src;
    n->observer = this;
    n->prev = nullptr;
    n->next = src.head_;
    if (src.head_ != nullptr) src.head_->prev = n;
    src.head_ = n;
}

void Observer::unlink_all() {
    const std::size_t linked = std::max(used_, kept_);
    for (std::size_t i = 0; i < linked; ++i) drop(nodes_[i].get());
    used_ = 0;
    kept_ = 0;
}

UntrackedScope::UntrackedScope() : previous_(std::exchange(g_current, nullptr)) {}
UntrackedScope::~UntrackedScope() { g_current = previous_; }

void ChangeTracker::on_dirty(Observer* o) {
    auto* t = static_cast<ChangeTracker*>(o);
    if (t->hook_ != nullptr) t->hook_(t->context_);
}

void BindingHeader::on_dirty(Observer* o) {
    auto* b = static_cast<BindingHeader*>(o);
    b->ops->mark_dirty(b);
    if (b->target != nullptr) b->target->notify_maybe();
}

void PropertyBase::update(void* value) const {
    if (evaluating_) stop("a property binding reads its own property");
    evaluating_ = true;
    BindingHeader* b = binding_;
    // Only the reads that may have changed: when none did, the value stands.
    const bool changed_reads = b->settle();
    evaluating_ = false;
    if (binding_ != b) {  // a read replaced the binding: the new one answers
        if (binding_ != nullptr && binding_->dirty()) update(value);
        return;
    }
    if (!changed_reads) return;
    evaluating_ = true;
    const int changed = b->record([&] { return b->ops->evaluate(b, value); });
    evaluating_ = false;
    // Its readers were told it may change; those that ask next find out that it did.
    if (changed != 0) const_cast<PropertyBase*>(this)->notify();
}

namespace binding_defaults {
void mark_dirty(BindingHeader*) {}
bool intercept_set(BindingHeader*, const void*) { return false; }
bool intercept_binding(BindingHeader*, BindingHeader*) { return false; }
std::uintptr_t reserved(BindingHeader*) { return 0; }
const void* linked_cell(BindingHeader*) { return nullptr; }
}  // namespace binding_defaults

namespace {

struct TwoWayBinding : BindingHeader {
    explicit TwoWayBinding(std::shared_ptr<SharedTextCell> c) : BindingHeader(&table), cell(std::move(c)) {}
    std::shared_ptr<SharedTextCell> cell;

    static void release(BindingHeader* h) { delete static_cast<TwoWayBinding*>(h); }
    static int evaluate(BindingHeader* h, void* out) {
        return store_value<std::string>(out, static_cast<TwoWayBinding*>(h)->cell->text.get());
    }
    static bool intercept_set(BindingHeader* h, const void* value) {
        static_cast<TwoWayBinding*>(h)->cell->text.set(*static_cast<const std::string*>(value));
        return true;
    }
    static bool intercept_binding(BindingHeader* h, BindingHeader* b) {
        static_cast<TwoWayBinding*>(h)->cell->text.set_binding(b);
        return true;
    }
    static const void* linked(BindingHeader* h) { return static_cast<TwoWayBinding*>(h)->cell.get(); }
    static constexpr BindingOps table{&release,        &evaluate, &binding_defaults::mark_dirty,
                                      &intercept_set,  &intercept_binding, &binding_defaults::reserved,
                                      &linked};
};

std::shared_ptr<SharedTextCell> cell_of(const Property<std::string>& p) {
    const BindingHeader* b = p.binding();
    if (b == nullptr || b->ops != &TwoWayBinding::table) return nullptr;
    return static_cast<const TwoWayBinding*>(b)->cell;
}

}  // namespace

const SharedTextCell* linked_cell(const Property<std::string>& p) { return cell_of(p).get(); }

void link_two_way(Property<std::string>& a, Property<std::string>& b) {
    std::shared_ptr<SharedTextCell> cell = cell_of(a);
    if (cell == nullptr) cell = cell_of(b);
    if (cell == nullptr) {
        cell = std::make_shared<SharedTextCell>();
        cell->text.set(a.get_untracked());
    }
    for (Property<std::string>* p : {&a, &b}) {
        if (cell_of(*p) != cell) p->replace_binding(new TwoWayBinding(cell));
    }
}

}  // namespace mirevox::ui
