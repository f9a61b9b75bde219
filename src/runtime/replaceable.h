// A process-wide value that every reader copies and that tests replace as a whole (the service
// endpoints, the product's delays).
#pragma once

#include <mutex>

namespace mirevox {

template <class T>
class Replaceable {
public:
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(const T& value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace mirevox
