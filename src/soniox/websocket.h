// A WebSocket client (RFC 6455) for the speech service: `wss` over TLS 1.2/1.3 trusting only the
// compiled-in roots, with SNI and the host name checked; plain `ws` for loopback tests.
//
// Opening (name lookup, TCP, TLS and the opening handshake) is bounded by one time limit. Once
// open, the client answers pings and close frames by itself, pings the peer when nothing has
// arrived for half the idle limit, and fails the read in progress when nothing at all arrived for
// the whole idle limit, so a peer that went silent without closing counts as a lost connection.
//
// One read and one write may be in progress at the same time. Every operation must be started
// from the strand of the task that opened the connection (child tasks of that task share it).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/records/result.h"
#include "src/runtime/runtime.h"

namespace mirevox::ws {

// The text a read fails with when the peer closed the connection or the stream ended.
inline constexpr const char* CONNECTION_CLOSED = "connection closed";

struct Header {
    std::string name;
    std::string value;
};

struct OpenOptions {
    std::vector<Header> headers;  // added to the upgrade request
    std::chrono::milliseconds connect_timeout{20'000};
    std::chrono::milliseconds idle_timeout{30'000};
};

struct Message {
    bool text = true;
    std::string payload;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Each waits until the message is written; a failure carries the client's description.
    virtual Task<Status> write_text(std::string text) = 0;
    virtual Task<Status> write_binary(std::span<const std::uint8_t> payload) = 0;
    // The next text or binary message; control frames are handled inside.
    virtual Task<Result<Message>> read() = 0;
    // Gives the connection up at once, without a close frame; operations in progress fail.
    virtual void drop() = 0;
};

// `url` is ws://host[:port]/path[?query] or wss://...; failures carry a description.
Task<Result<std::shared_ptr<Connection>>> open(std::string url, OpenOptions options);

}  // namespace mirevox::ws
