// A callback with at most one handler. Raising it without a handler does nothing and answers the
// default value of the result.
#pragma once

#include <functional>
#include <utility>

namespace mirevox::ui {

template <class Sig>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    template <class F>
    void set_handler(F&& f) {
        handler_ = std::forward<F>(f);
    }
    void clear_handler() { handler_ = nullptr; }
    bool has_handler() const { return static_cast<bool>(handler_); }
    R call(Args... args) const {
        if (!handler_) return R();
        return handler_(std::forward<Args>(args)...);
    }

private:
    std::function<R(Args...)> handler_;
};

}  // namespace mirevox::ui
