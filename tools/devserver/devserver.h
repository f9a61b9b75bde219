// A local stand-in for the product's online service (API server and web origin on one port),
// listening on 127.0.0.1 only. Tests run it in-process; `mirevox-devserver` runs it alone so the
// app works offline.
//
// It answers the service's routes with replies shaped like the real ones, records every request
// it receives, and fails on demand: any status, any body (bad JSON included, or oversized), a
// delay before the reply, a connection dropped without a reply, or a reply cut off in its body. It
// can also hold the requests of one route unanswered until the test lets them go.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox::devserver {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method;
    std::string target;  // as received: path and query
    std::string path;    // without the query
    std::string query;
    std::vector<Header> headers;
    std::string body;
    std::map<std::string, std::string> params;  // {name} segments of the matched route, decoded

    // The first header of that name, compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;
};

struct Reply {
    enum class Fault {
        none,
        drop,      // close the connection without a reply
        truncate,  // send the head and half the announced body, then close
    };
    int status = 200;
    std::string body;
    std::vector<Header> headers;  // Content-Type is application/json unless given here
    std::chrono::milliseconds delay{0};
    Fault fault = Fault::none;

    static Reply of(int status, std::string body);  // the body as given, bad JSON included
    static Reply json(int status, const json::Value& body);
    static Reply error(int status, std::string_view message);  // {"error": message}
    // This reply with blanks after its body up to `size` bytes: the same JSON value, only larger
    // (a hostile service's oversized reply).
    Reply padded_to(std::size_t size) const;
};

using Handler = std::function<Reply(const Request&)>;

struct Options {
    std::string email = "tester@mirevox.test";
    std::string password;  // e-mail sign-in is refused while this is empty
    std::string display_name = "테스터";
    std::string tenant_id = "tenant-1";
    std::vector<std::string> providers = {"google", "kakao"};
    std::uint16_t port = 0;  // 0: chosen by the system
};

class Server {
public:
    explicit Server(Options options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own.
    Status start();
    void stop();
    std::uint16_t port() const;
    std::string url() const;  // "http://127.0.0.1:<port>"

    // Every request received so far, oldest first.
    std::vector<Request> requests() const;
    void clear_requests();
    // Waits (bounded) until at least `count` requests have arrived.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // The next `times` requests with this method and path (exact, without the query) get `reply`
    // instead of the route's answer; a negative count keeps the script for good.
    void script(std::string method, std::string path, Reply reply, int times = 1);
    // Adds or replaces a route; the pattern may hold {name} segments.
    void route(std::string method, std::string pattern, Handler handler);

    // Holds every request with this method whose path matches `pattern` (which may hold {name}
    // segments): it is recorded when it arrives and then waits, unanswered, until `release` with
    // the same method and pattern; then it is answered as usual (script or route).
    void hold(std::string method, std::string pattern);
    void release(const std::string& method, const std::string& pattern);

    // The service's state.
    const Options& options() const;
    std::string issue_token();  // a bearer token the API server accepts
    // Adds an event to the tenant's list; members missing from `event` get realistic values.
    // Returns the event with its id and operator code.
    json::Value add_event(json::Value event);
    std::optional<json::Value> event(const std::string& id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirevox::devserver
