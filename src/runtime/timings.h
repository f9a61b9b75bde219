// Every delay of the product in one record. The defaults are the product's values; tests install
// shorter ones with `set_timings` before they start the code under test.
#pragma once

#include <chrono>
#include <cstdint>

namespace mirevox {

struct Timings {
    using ms = std::chrono::milliseconds;
    ms http_timeout{20'000};           // one whole web request, reply body included
    ms callback_deadline{600'000};     // life of one loopback sign-in server
    ms callback_connection{5'000};     // one whole connection of the loopback sign-in server
    ms window_closer_pause{250};       // between two searches for the sign-in window
    std::uint32_t window_closer_tries = 20;
    ms debounce{1'200};                // quiet time before automatic suggestions
    ms debounce_freshness{200};        // a line at most this old starts a debounce
    ms notice{4'000};                  // how long a notice stays
    ms ticker{500};                    // elapsed-time refresh
    ms level_interval{100};            // input level reports at most this often
    ms backoff_base{500};              // reconnect wait: base * 2^attempt ...
    ms backoff_cap{15'000};            // ... at most this
    std::uint32_t max_reconnects = 8;  // reconnects in a row before the stream gives up
    ms stream_connect{20'000};         // name lookup, TCP, TLS and the WebSocket handshake together
    ms stream_idle{30'000};            // a speech connection with nothing received this long is lost
                                       // (a ping goes out at half of it)
    ms stream_keepalive{10'000};       // keepalive message after this long without audio
    ms stream_drain{5'000};            // after the end of audio, the longest wait for the last words

    // Wait before reconnect `attempt` (1-based): 1 s, 2 s, 4 s, 8 s, then 15 s.
    ms backoff(std::uint32_t attempt) const;
};

// A copy of the timings in force; safe from any thread.
Timings timings();
void set_timings(const Timings& t);

}  // namespace mirevox
