// Observable properties with lazy bindings.
//
// - A `Dependable` is anything a tracked read can depend on (every property, change markers, models).
// - An `Observer` records the dependables its evaluation reads; when one of them changes it becomes
//   dirty (once) and runs its dirty hook. Bindings and `ChangeTracker` are observers.
// - `Property<T>` holds a value or a binding. `get()` evaluates a dirty binding first and records a
//   dependency of whatever evaluation is running; `set()` replaces an ordinary binding and marks
//   every dependant dirty. A binding that reads its own property stops the program.
// - A change reaches past a binding only when the binding's value changed. A binding whose reads
//   changed tells its readers that it may have changed ("maybe"): they run their hooks as for a
//   change, and when next asked they first bring those bindings up to date, in the order they read
//   them; only a binding that then answers another value makes them dirty. So a new word in a line
//   whose height stays reaches the line's text, and not every row placed below it.
// - A binding is a heap record that starts with `BindingHeader` and is driven through a seven-entry
//   `BindingOps` table; the property owns it. `bind(prop, fn)` installs a closure binding;
//   `link_two_way` joins two text properties through one shared cell.
// Everything here lives on the UI thread only; nothing is synchronised.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/stop.h"

namespace mirevox::ui {

class Observer;
class Dependable;

// One edge "observer read source"; owned by the observer, linked into the source's list.
struct DepNode {
    Dependable* source = nullptr;
    Observer* observer = nullptr;
    DepNode* prev = nullptr;
    DepNode* next = nullptr;
    // The observer's evaluation that last read the source through it (its low bits: an old
    // evaluation taken for the running one only makes a change heard that need not be).
    std::uint32_t epoch = 0;
    // The source is a bound property that may have changed since the observer read it.
    bool maybe = false;
};

class Dependable {
public:
    Dependable() = default;
    Dependable(const Dependable&) = delete;
    Dependable& operator=(const Dependable&) = delete;
    ~Dependable();

    // Records that the running evaluation (if any) read this.
    void track() const;
    // Marks every observer that read this dirty.
    void notify();
    bool has_observers() const { return head_ != nullptr; }

private:
    friend class Observer;
    friend struct BindingHeader;
    // The binding of this property may have changed: its readers find out when next asked.
    void notify_maybe();
    DepNode* head_ = nullptr;
    mutable const Observer* last_reader_ = nullptr;
    mutable std::uint64_t last_epoch_ = 0;
};

// A value-less tracked marker: readers call track(), writers mark().
class ChangeMarker : public Dependable {
public:
    void mark() { notify(); }
};

class Observer {
public:
    using DirtyHook = void (*)(Observer*);
    explicit Observer(DirtyHook hook) : hook_(hook) {}
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    ~Observer();

    // Whether a read changed, or may have (a binding it read was told its own reads changed).
    bool dirty() const { return state_ != State::Clean; }
    void set_dirty() { mark(State::Dirty); }
    // Brings the bindings that may have changed up to date and answers whether a read changed;
    // when none did, the observer is clean again and its reads stay recorded.
    bool settle();
    // Runs f with this observer recording what it reads; the previous dependencies are dropped
    // and the observer is clean afterwards (unless f itself changed something it read).
    template <class F>
    decltype(auto) record(F&& f) {
        Scope scope(*this);
        return std::forward<F>(f)();
    }
    std::size_t dependency_count() const { return used_; }

protected:
    enum class State : std::uint8_t { Clean, Maybe, Dirty };
    // Set by an observer that keeps the reads that may have changed in a list of its own
    // (`ChangeTracker`: a window's walk reads thousands).
    bool keeps_maybes_ = false;

private:
    friend class Dependable;
    void mark(State s) {
        if (s <= state_) return;
        const State was = std::exchange(state_, s);
        if (was == State::Clean && hook_ != nullptr) hook_(this);
    }
    struct Scope {
        explicit Scope(Observer& o);
        ~Scope();
        Observer& self;
        Observer* previous;
    };
    void link(const Dependable& source);
    void unlink_all();
    static void detach(DepNode* n);  // from its source's list
    void drop(DepNode* n) const;     // no longer a dependency: detached, and not its source's last reader
    // Whether a change of the source behind `n` concerns this observer: while an evaluation runs,
    // only the sources it has read so far do.
    bool hears(const DepNode& n) const { return recording_ == 0 || n.epoch == static_cast<std::uint32_t>(epoch_); }

    // Reused across evaluations. An evaluation mostly reads what the one before read, in the same
    // order: the nodes stay linked while it runs and each is kept where the same source is read
    // again at its place; those it did not reach again are unlinked when it ends.
    std::vector<std::unique_ptr<DepNode>> nodes_;
    std::size_t used_ = 0;  // the linked nodes; while an evaluation runs, the ones it has read
    std::size_t kept_ = 0;  // while an evaluation runs, the nodes the one before left linked
    std::uint64_t epoch_ = 0;
    int recording_ = 0;  // evaluations of this observer running
    State state_ = State::Dirty;
    DirtyHook hook_;
};

// Reads inside this scope are not recorded (for example a read made by a handler that runs in
// the middle of an evaluation).
class UntrackedScope {
public:
    UntrackedScope();
    ~UntrackedScope();
    UntrackedScope(const UntrackedScope&) = delete;
    UntrackedScope& operator=(const UntrackedScope&) = delete;

private:
    Observer* previous_;
};

// Tells the window which of the reads it made while drawing have changed since.
class ChangeTracker : public Observer {
public:
    using Hook = void (*)(void* context);
    ChangeTracker() : Observer(&on_dirty) { keeps_maybes_ = true; }
    // Called once when a recorded read changes or may have (must not read or write properties);
    // `settle()` tells which.
    void set_hook(Hook hook, void* context) {
        hook_ = hook;
        context_ = context;
    }

private:
    friend class Dependable;
    friend class Observer;
    static void on_dirty(Observer* o);
    Hook hook_ = nullptr;
    void* context_ = nullptr;
    std::vector<DepNode*> maybes_;  // the reads that may have changed, as they were told
};

struct BindingHeader;
class PropertyBase;
template <class T>
class Property;

// The operation table of a binding record, seven entries in this order.
struct BindingOps {
    // Frees the record (its dependency nodes and captured data).
    void (*release)(BindingHeader*);
    // Computes the value and stores it into *value (a T of the property); answers 1 when the value
    // changed (or cannot be compared), 0 when it is the one *value held (`store_value`).
    int (*evaluate)(BindingHeader*, void* value);
    void (*mark_dirty)(BindingHeader*);
    // Answers true when the binding takes over a write of *value (a const T*).
    bool (*intercept_set)(BindingHeader*, const void* value);
    // Answers true when the binding takes over the installation of a new binding.
    bool (*intercept_binding)(BindingHeader*, BindingHeader* new_binding);
    std::uintptr_t (*reserved)(BindingHeader*);
    // The shared cell of a two-way binding; null for every other binding.
    const void* (*linked_cell)(BindingHeader*);
};

// Entries shared by every ordinary binding.
namespace binding_defaults {
void mark_dirty(BindingHeader*);
bool intercept_set(BindingHeader*, const void*);
bool intercept_binding(BindingHeader*, BindingHeader*);
std::uintptr_t reserved(BindingHeader*);
const void* linked_cell(BindingHeader*);
}  // namespace binding_defaults

struct BindingHeader : Observer {
    explicit BindingHeader(const BindingOps* table) : Observer(&on_dirty), ops(table) {}
    const BindingOps* ops;
    PropertyBase* target = nullptr;

private:
    static void on_dirty(Observer* o);
};

// Stores v into *out (a T) unless it equals what is there; answers whether *out changed, as a
// binding's evaluation does.
template <class T, class V>
int store_value(void* out, V&& v) {
    T& dst = *static_cast<T*>(out);
    if constexpr (std::equality_comparable<T>) {
        if (dst == v) return 0;
    }
    dst = std::forward<V>(v);
    return 1;
}

class PropertyBase : public Dependable {
public:
    PropertyBase() = default;
    ~PropertyBase() { drop_binding(); }
    bool has_binding() const { return binding_ != nullptr; }
    const BindingHeader* binding() const { return binding_; }

protected:
    friend struct BindingHeader;
    friend class Observer;
    friend void link_two_way(Property<std::string>& a, Property<std::string>& b);
    void drop_binding() {
        if (BindingHeader* b = std::exchange(binding_, nullptr)) b->ops->release(b);
    }
    // Installs b without asking the current binding (the two-way link uses this).
    void replace_binding(BindingHeader* b) {
        drop_binding();
        binding_ = b;
        b->target = this;
        b->set_dirty();
        notify();
    }
    // Brings a binding that is not clean up to date in *value (this property's value).
    void update(void* value) const;
    // The same, for a property whose type the caller does not know.
    void refresh_any() const {
        if (binding_ != nullptr && binding_->dirty()) update(const_cast<char*>(reinterpret_cast<const char*>(this)) + value_offset_);
    }

    BindingHeader* binding_ = nullptr;
    mutable bool evaluating_ = false;
    std::uint8_t value_offset_ = 0;  // where a Property<T> keeps its value, from this base
};

template <class T>
class Property : public PropertyBase {
public:
    using value_type = T;
    Property() { value_offset_ = offset_of_value(); }
    explicit Property(T value) : value_(std::move(value)) { value_offset_ = offset_of_value(); }

    // Tracked read.
    const T& get() const {
        refresh();
        track();
        return value_;
    }
    // Read without recording a dependency.
    const T& get_untracked() const {
        refresh();
        return value_;
    }
    // A write: a two-way binding takes it over; any other binding is released first.
    void set(T value) {
        if (binding_ != nullptr) {
            if (binding_->ops->intercept_set(binding_, &value)) return;
            drop_binding();
        }
        if constexpr (std::equality_comparable<T>) {
            if (value_ == value) return;
        }
        value_ = std::move(value);
        notify();
    }
    // Whether a binding gives the value (a write would replace it).
    bool bound() const { return binding_ != nullptr; }
    // Takes ownership of a binding record.
    void set_binding(BindingHeader* b) {
        if (binding_ != nullptr && binding_->ops->intercept_binding(binding_, b)) return;
        replace_binding(b);
    }

private:
    void refresh() const {
        if (evaluating_) stop("a property binding reads its own property");
        if (binding_ != nullptr && binding_->dirty()) update(&value_);
    }
    std::uint8_t offset_of_value() const {
        const auto at = reinterpret_cast<const char*>(&value_) - reinterpret_cast<const char*>(static_cast<const PropertyBase*>(this));
        return static_cast<std::uint8_t>(at);
    }
    mutable T value_{};
};

// The table every ordinary binding record shares: B derives from RecordBinding<B> and defines
// `int evaluate_into(void* value)` (answering as `BindingOps::evaluate`); release deletes the B.
template <class B>
struct RecordBinding : BindingHeader {
    RecordBinding() : BindingHeader(&table) {}
    static void release(BindingHeader* h) { delete static_cast<B*>(h); }
    static int evaluate(BindingHeader* h, void* out) { return static_cast<B*>(h)->evaluate_into(out); }
    static constexpr BindingOps table{&release,
                                      &evaluate,
                                      &binding_defaults::mark_dirty,
                                      &binding_defaults::intercept_set,
                                      &binding_defaults::intercept_binding,
                                      &binding_defaults::reserved,
                                      &binding_defaults::linked_cell};
};

// A binding that runs a closure (no owner handling: the closure must stay valid while bound).
template <class T, class F>
struct ClosureBinding : RecordBinding<ClosureBinding<T, F>> {
    explicit ClosureBinding(F fn) : f(std::move(fn)) {}
    F f;
    int evaluate_into(void* out) { return store_value<T>(out, f()); }
};

template <class T, class F>
void bind(Property<T>& property, F&& f) {
    property.set_binding(new ClosureBinding<T, std::decay_t<F>>(std::forward<F>(f)));
}

// The shared text cell of a two-way link.
struct SharedTextCell {
    Property<std::string> text;
};

// Makes a and b one value: a write to either goes to a shared cell that both read. A cell that a
// or b already shares is reused; otherwise the cell starts with a's current text.
void link_two_way(Property<std::string>& a, Property<std::string>& b);
// The shared cell behind p, or null.
const SharedTextCell* linked_cell(const Property<std::string>& p);

}  // namespace mirevox::ui
