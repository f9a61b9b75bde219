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

// Where the user asked for the session, which decides where its failures are said.
enum class StartedFrom {
    new_meeting_page,  // the page "new" (its own button, or the header's above it)
    talk_page,
    header,        // the header's start button above a page without an error line
    meeting_list,  // a meeting or talk of the list started again
};

struct SessionRequest {
    SessionKind kind = SessionKind::meeting;
    AudioSource source = AudioSource::computer_sound;
    std::optional<Meeting> meeting;  // a meeting started again; none: a new event is created
    std::string title;               // the new event's title; blank: the kind's word and the time
    StartedFrom from = StartedFrom::new_meeting_page;
};

}  // namespace mirevox
