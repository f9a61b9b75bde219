// A next step: what a task hands on when it is done or when something happens on its way, e.g. the
// session's end asks for a summary, the summary asks for an account refresh. The task does not know
// who carries it out: whoever starts the task gives it the steps it may take, so the parts of the
// app never start each other's tasks themselves. An empty step is skipped.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

template <class... Args>
using NextStep = std::function<void(WeakWindow, std::shared_ptr<SharedState>, Args...)>;

// Takes the step when one was given.
template <class Step, class... Given>
void take_step(const Step& step, WeakWindow window, std::shared_ptr<SharedState> state, Given&&... args) {
    if (step) step(std::move(window), std::move(state), std::forward<Given>(args)...);
}

}  // namespace mirevox
