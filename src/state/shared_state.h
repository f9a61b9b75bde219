// The application state that the UI handlers and the background tasks share, and the cell that
// holds the running browser sign-in task. Both are shared by reference count (std::shared_ptr)
// and each sits behind one mutex that is held briefly and never together with another lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "src/records/account.h"
#include "src/records/meeting.h"
#include "src/records/transcript_line.h"
#include "src/state/generation.h"
#include "src/state/guarded.h"
#include "src/state/prefs.h"

namespace mirevox {

struct NoteIndex;     // the indexed notes folder
struct SessionBlock;  // the running session's control block behind its own async mutex

// The service event of the current session.
struct CurrentEvent {
    std::string event_id;
    std::string operator_code;
    bool operator==(const CurrentEvent&) const = default;
};

// Which session start is the wanted one. Every start takes a new one and every end moves past it
// (the session control, src/session/control.h), so a start that finds another one in the state has
// been overtaken (ended, signed out or replaced) and undoes what it did instead of going on.
using SessionGeneration = Generation<struct SessionSeries>;
// Which sign-in the account belongs to. Every change of the account takes a new one
// (`replace_account`), so work begun for an account that is gone (a refresh on its way) finds
// itself outdated and neither writes nor shows anything.
using AccountGeneration = Generation<struct AccountSeries>;

struct StateFields {
    using Clock = std::chrono::steady_clock;

    std::vector<Meeting> meetings;          // from the last account refresh
    std::vector<TranscriptLine> transcript;  // lines of the current or last session
    std::optional<Account> account;  // changed only through `replace_account`
    AccountGeneration account_generation;
    std::optional<std::string> tenant_id;
    Prefs prefs;  // exactly as prefs.json holds them
    std::optional<CurrentEvent> current_event;
    std::shared_ptr<const NoteIndex> note_index;  // empty: no notes folder loaded
    // Bumped by every folder load that starts and by disconnecting the folder: a load installs its
    // index and shows its folder only while the number it started with is still the current one,
    // so a slow load never brings back a folder that was replaced or disconnected meanwhile.
    std::uint64_t vault_generation = 0;
    // Bumped by every note search the user starts: the rows of a search show only while its number
    // is still the current one, so a slow search never covers the rows of a newer query.
    std::uint64_t note_search = 0;
    // Bumped by every browser sign-in that starts and by its cancel button: an attempt reports its
    // end only while the number it started with is still the current one, so the late ending of a
    // replaced attempt never turns off the waiting of the newer one.
    std::uint64_t browser_login_attempt = 0;
    // The user was told that the settings could not be saved, and no save has worked since: later
    // changes that cannot be saved either are kept for the session without a word.
    bool settings_unsaved_told = false;
    std::optional<Clock::time_point> session_started;
    std::optional<Clock::time_point> last_transcript_change;  // last completed line of the other party
    std::shared_ptr<SessionBlock> session;                    // empty: no session running
    std::uint64_t session_count = 0;  // line numbers of a session start at session_count * 1,000,000
    SessionGeneration session_generation;  // the wanted session
    bool session_starting = false;         // the wanted session's start is still on its way
    // The session whose lines the transcript holds (it may have ended and still flush its last
    // lines); none after a sign-out forgot the conversation.
    std::optional<SessionGeneration> transcript_owner;
    bool is_talk = false;

    bool is_current(SessionGeneration g) const { return session_generation == g; }
    bool is_current(AccountGeneration g) const { return account_generation == g; }
};

// `auto s = state->lock(); s->meetings ...`
class SharedState : public Guarded<StateFields> {
public:
    explicit SharedState(Prefs prefs) { lock()->prefs = std::move(prefs); }
};

// The account changes (a sign-in, a sign-out, an expired sign-in): the new one, or none, with a new
// generation, so that nothing begun for the one before writes or shows anything any more.
void replace_account(StateFields& s, std::optional<Account> account);

// Runs `f` (given the state, or nothing) under the state's lock while `generation` is still the
// current one of its series, and answers whether it ran. What `f` posts to the window therefore
// comes before whatever the change of generation posts next.
template <class G, class F>
bool while_current(SharedState& state, G generation, F&& f) {
    auto s = state.lock();
    if (!s->is_current(generation)) return false;
    if constexpr (std::is_invocable_v<F, StateFields&>) {
        f(*s);
    } else {
        f();
    }
    return true;
}

// Holds the abort of the running browser sign-in task. Aborting a task that has ended already
// does nothing, so a task that ends by itself may leave its entry here.
class LoginTaskCell {
public:
    using Abort = std::function<void()>;

    // Puts the newly spawned task in and aborts the one it replaces, if any.
    void replace(Abort abort);
    // Takes the task out, leaving the cell empty, and aborts it, if any.
    void cancel();

private:
    void put(std::optional<Abort> next);
    Guarded<std::optional<Abort>> task_;
};

}  // namespace mirevox
