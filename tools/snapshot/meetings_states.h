// The snapshot states of the meeting pages: the list page empty, loading, with rows, scrolled and
// with a meeting or a talk selected while idle, busy or live; the new meeting page idle, busy,
// live, connecting, on the microphone and with an error.
#pragma once

#include <span>

namespace mirevox::ui {

class AppState;

struct MeetingsState {
    const char* name;
    void (*apply)(AppState&);
    float wheel = 0;  // scroll the history list by this much after the first frame (negative: down)
};

std::span<const MeetingsState> meetings_states();

}  // namespace mirevox::ui
