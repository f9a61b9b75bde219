// A value behind one blocking mutex that is reached only through a lock.
//
// A holder that leaves by an exception marks the mutex poisoned: the value may be half changed,
// so every later lock throws `PoisonedLock`. Nobody clears the mark. A task catches it and ends;
// on the UI thread it is left to end the program.
#pragma once

#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace mirevox {

class PoisonedLock : public std::runtime_error {
public:
    PoisonedLock() : std::runtime_error("poisoned lock") {}
};

template <class T>
class Guarded {
public:
    template <class... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    class Lock {
    public:
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() {
            if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
        }
        T* operator->() const { return &owner_.value_; }
        T& operator*() const { return owner_.value_; }

    private:
        friend Guarded;
        explicit Lock(Guarded& owner) : owner_(owner), hold_(owner.mutex_) {
            if (owner_.poisoned_) throw PoisonedLock();
        }
        Guarded& owner_;
        std::unique_lock<std::mutex> hold_;
        int exceptions_ = std::uncaught_exceptions();
    };

    // Blocks until the mutex is free; throws PoisonedLock when an earlier holder failed.
    Lock lock() { return Lock(*this); }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

}  // namespace mirevox
