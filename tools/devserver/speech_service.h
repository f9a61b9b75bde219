// A local stand-in for the speech service's real-time WebSocket endpoint `/transcribe-websocket`,
// on 127.0.0.1 only (plain `ws`, or `wss` with a given certificate).
//
// Per connection it checks the upgrade request and the start request, counts the audio frames,
// answers keepalive messages, replies with tokens (scripted per connection, or a looping demo
// conversation), answers the end-of-audio frame with the remaining tokens and `finished`, closes
// a connection that got neither audio nor a keepalive for the idle time (20 s), and fails on
// demand: a refused upgrade, error replies, silence, a dropped or closed connection. It can also
// keep new connections waiting for their upgrade until the test lets them go.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox::devserver {

// One scripted action, taken once the connection has received `after_frames` audio frames.
struct SpeechStep {
    enum class Kind {
        send,     // send `text` as a text message
        error,    // send {"error_code": code, "error_message": text (left out when empty)}, then close
        drop,     // close the TCP connection without a close frame
        close,    // send a close frame
        silence,  // stop reading and replying, keep the TCP connection open
    };
    Kind kind = Kind::send;
    std::size_t after_frames = 0;
    std::string text;
    std::uint64_t code = 0;
};

// What one connection does. Without a queued plan a connection plays the demo conversation.
struct SpeechPlan {
    int refuse_status = 0;  // refuse the upgrade with this HTTP status
    std::vector<SpeechStep> steps;
    std::vector<std::string> at_end;  // sent after the end-of-audio frame, before {"finished":true}
};

// A message the service wrote to a connection, stamped as the write began (the monotonic clock).
struct SentMessage {
    std::string text;
    std::chrono::steady_clock::time_point at;
};

// What the service saw of one connection, and what it sent.
struct SpeechConnection {
    std::string target;
    std::optional<std::string> authorization;
    std::string start_request;  // the first text message
    std::string refusal;        // why the start request was refused; empty when accepted
    std::vector<std::string> frames;  // audio frames, in order
    std::size_t keepalives = 0;
    std::vector<SentMessage> sent;  // text messages, in order
    bool end_of_audio = false;    // the empty text message arrived
    bool idle_closed = false;     // closed for lack of audio and keepalives
    bool ended = false;           // the connection is over
};

struct TlsIdentity {
    std::string certificate_pem;  // the server certificate (and its chain)
    std::string key_pem;
};

struct SpeechOptions {
    std::chrono::milliseconds idle_close{20'000};
    std::optional<TlsIdentity> tls;
    std::uint16_t port = 0;  // 0: chosen by the system
};

class SpeechServer {
public:
    explicit SpeechServer(SpeechOptions options = {});
    ~SpeechServer();
    SpeechServer(const SpeechServer&) = delete;
    SpeechServer& operator=(const SpeechServer&) = delete;

    Status start();
    void stop();
    std::uint16_t port() const;
    // "ws://127.0.0.1:<port>/transcribe-websocket" ("wss://" with TLS), or with another host name.
    std::string url(const std::string& host = "127.0.0.1") const;

    // The next connections follow these plans, one each, in order.
    void plan(SpeechPlan plan);
    // Sends `text` at once on the newest connection, when it is open.
    void send_now(std::string text);

    // Connections that arrive while held are recorded with their upgrade request and then wait,
    // not yet upgraded, until `release`; then they go on as usual.
    void hold();
    void release();

    std::vector<SpeechConnection> connections() const;
    // Waits (bounded) until `done` holds for the connections seen so far.
    bool wait_until(const std::function<bool(const std::vector<SpeechConnection>&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A token as the service sends it; absent members are left out.
struct SpeechToken {
    std::string text;
    bool final = true;
    std::optional<std::string> language;
    std::optional<std::string> speaker;
    std::optional<std::string> translation_status;  // "original", "translation", "none"
    std::optional<std::string> source_language;
};
std::string tokens_reply(const std::vector<SpeechToken>& tokens);
// The spoken words of a sentence as final "original" tokens (one per word, blanks leading), then
// its translation tokens and, when asked, the endpoint marker <end>.
std::vector<SpeechToken> sentence_tokens(const std::string& text, const std::string& language,
                                         const std::string& speaker, const std::string& translation = {},
                                         const std::string& translation_language = {}, bool endpoint = true);

}  // namespace mirevox::devserver
