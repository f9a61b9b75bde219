// How a live session is asked for: one record from whoever starts it (a page's button, the meeting
// list's action) to the session task.
#pragma once

#include <optional>
#include <string>

#include "src/records/meeting.h"

namespace mirevox {

enum class SessionKind { meeting, talk };

// What the session listens to. A talk always listens to the microphone.
enum class AudioSource { computer_sound, microphone };

struct SessionRequest {
    SessionKind kind = SessionKind::meeting;
    AudioSource source = AudioSource::computer_sound;
    std::optional<Meeting> meeting;  // a meeting started again; none: a new event is created
    std::string title;               // the new event's title; blank: the kind's word and the time
};

}  // namespace mirevox
