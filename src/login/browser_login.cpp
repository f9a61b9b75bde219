/*
 * Runs one browser sign-in attempt: it binds a loopback listener, makes a random state, hands both
 * to a spawned callback task, opens the sign-in page with the listener's port and the state in its
 * URL, then turns the callback's outcome into an account or a status line. A process-wide slot
 * holds the replacement signal of the newest attempt's server; each attempt swaps its own signal
 * in and fires the one it displaced, so the older server ends. The browser opener is separate
 * shared state under its own mutex, so tests can swap it while attempts run.
 */
#include "src/login/browser_login.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "src/platform/win32.h"
#ifdef _WIN32
#include <bcrypt.h>
#else
#include <unistd.h>
#endif

#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/platform/browser.h"
#include "src/runtime/task.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

namespace {

// The replacement signal of the newest attempt's server. Never emptied: once its attempt has
// ended it holds a sender whose receiver is gone.
Guarded<std::optional<SignalSender>>& login_attempt() {
    // A function-local static is built on first call, so it never depends on the order in which
    // other files' globals are initialised.
    static Guarded<std::optional<SignalSender>> slot;
    return slot;
}

// Guards browser_opener: set_browser_opener writes it and open_sign_in_page copies it, both under
// this lock.
std::mutex opener_mutex;
BrowserOpener browser_opener;

bool open_sign_in_page(const std::string& url) {
    BrowserOpener opener;
    {
        std::lock_guard lock(opener_mutex);
        // The opener is copied under the lock and called outside it, so a slow browser launch
        // never holds the lock, and a concurrent set_browser_opener cannot change the function
        // mid-call.
        opener = browser_opener;
    }
    // An empty opener (never set, or reset with an empty function) falls back to the platform's
    // app window.
    return opener ? opener(url) : platform::open_app_window(url);
}

// Fills `out` from the system's cryptographic random source; a failure stops the program
// rather than hand out a guessable state.
void random_bytes(unsigned char* out, std::size_t size) {
#ifdef _WIN32
    // A nonzero status from BCryptGenRandom is a failure.
    if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) std::abort();
#else
    for (std::size_t done = 0; done < size;) {
        // getentropy takes at most 256 bytes per call, so larger requests are split; 600 bytes
        // become calls of 256, 256 and 88.
        const std::size_t part = std::min<std::size_t>(size - done, 256);
        if (::getentropy(out + done, part) != 0) std::abort();
        done += part;
    }
#endif
}

}  // namespace

std::string random_hex(std::size_t count) {
    std::string bytes(count, '\0');
    random_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count);
    std::string out;
    out.reserve(count);
    // One byte per digit, its low four bits: each digit uniform over 0-15.
    for (char b : bytes) out += "0123456789abcdef"[static_cast<unsigned char>(b) & 0x0F];
    return out;
}

// 32 random bytes, each reduced to one hex digit, give 128 bits of state.
std::string new_login_state() { return random_hex(32); }

std::string sign_in_url(std::string_view web_origin, std::string_view provider, std::uint16_t port,
                        std::string_view state) {
    // Only the provider is percent-encoded; the port is decimal and the state is already plain
    // hex, so neither needs encoding.
    return std::string(web_origin) + "/api/app/login?provider=" + encode_path_segment(provider) +
           "&port=" + std::to_string(port) + "&state=" + std::string(state);
}

std::optional<Result<Account>> account_of_outcome(std::optional<CallbackOutcome> outcome) {
    // An outcome that never arrived is reported as a cancel.
    if (!outcome) return fail(std::string(LOGIN_CANCELLED));
    // Replaced gives nothing at all, so this attempt posts no status.
    if (std::holds_alternative<LoginReplaced>(*outcome)) return std::nullopt;
    if (auto* failure = std::get_if<Failure>(&*outcome)) return std::move(*failure);
    const QueryMap& params = std::get<QueryMap>(*outcome);
    auto value = [&](const char* key) {
        auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    };
    // A nonempty token wins even if an error is also present; a missing email or name becomes
    // empty.
    if (!value("token").empty()) return Account{value("token"), value("email"), value("name")};
    const std::string error = value("error");
    if (error == "account") return fail("계정 정보를 아직 받지 못했습니다. 잠시 뒤 다시 시도해 주세요.");
    if (error == "unavailable") return fail("이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요.");
    // An unknown or missing error value gets the generic message.
    return fail("로그인을 마치지 못했습니다. 다시 시도해 주세요.");
}

void set_browser_opener(BrowserOpener opener) {
    std::lock_guard lock(opener_mutex);
    browser_opener = std::move(opener);
}

// The counter is incremented under the state's lock, and the new value is returned as this
// attempt's number.
std::uint64_t begin_browser_login_attempt(SharedState& state) { return ++state.lock()->browser_login_attempt; }

Task<void> browser_login_task(std::string provider, WeakWindow window, std::shared_ptr<SharedState> state,
                              std::uint64_t attempt, LoginNext next) {
    // Captures by reference, which holds because it is only called inside this coroutine's frame.
    auto report = [&](std::string text) { ui_browser_login_status(window, state, attempt, std::move(text)); };
    auto listener = LoopbackListener::bind();
    // These early returns happen before the slot swap, so a failed bind leaves the previous
    // attempt's server running.
    if (!listener) {
        report(std::string(LOGIN_PREPARE_FAILED));
        co_return;
    }
    auto port = listener->port();
    if (!port) {
        report(port.error());
        co_return;
    }
    std::string login_state = new_login_state();
    auto [outcome_tx, outcome_rx] = make_oneshot<CallbackOutcome>();
    auto [replace_tx, replace_rx] = make_signal();
    // Held while this attempt waits: when the attempt ends or is aborted, its server ends too.
    auto [waiting_tx, waiting_rx] = make_signal();

    std::optional<SignalSender> previous;
    {
        auto slot = login_attempt().lock();
        // Swapping and firing under the slot's lock gives each displaced server exactly one
        // signal, even when two attempts start together.
        previous = std::exchange(*slot, std::move(replace_tx));
        if (previous) previous->send(Unit{});
    }
    // The server is spawned before the page opens, so the bound listener is already served when
    // the browser calls back.
    spawn(login_callback_task(std::move(*listener), login_state, std::move(outcome_tx), std::move(replace_rx),
                              std::move(waiting_rx)));

    const std::string url = sign_in_url(endpoints().web_origin, provider, *port, login_state);
    // Returning here drops waiting_tx, which ends the server just spawned.
    if (!open_sign_in_page(url)) {
        report(std::string(BROWSER_FAILED));
        co_return;
    }

    // Suspends until the server sends an outcome or drops its sender.
    std::optional<CallbackOutcome> outcome = co_await outcome_rx.receive();
    std::optional<Result<Account>> account = account_of_outcome(std::move(outcome));
    if (!account) co_return;  // replaced: the newer attempt's wait is what shows
    if (!*account) {
        report(account->error());
        co_return;
    }
    take_step(next.signed_in, std::move(window), std::move(state), std::move(*account).value());
}

}  // namespace mirevox
