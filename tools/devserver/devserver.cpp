/*
 * Runs a loopback HTTP server for tests on its own io_context thread. Accepted connections are
 * served by coroutines that parse each request, log it and wake waiters, and may park it on a hold
 * until release. The reply comes from a queued script for the exact method and path, else from the
 * newest matching route. The server then applies the reply's delay and any drop or truncate fault
 * before writing. The constructor installs routes for sign-in, tenant events, room status,
 * social-login redirects, realtime tokens, suggestions and summaries. All these routes share the
 * log, scripts, holds, issued tokens and events under one mutex with the test thread.
 */
#include "tools/devserver/devserver.h"
#include "tools/devserver/loopback.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace mirevox::devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// Makes awaited operations yield an (error, result) tuple instead of throwing, so read and write
// failures end a connection through plain checks.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

// Case-insensitive and length-checked by the four-iterator std::equal, so "authorization" matches
// "Authorization" but "Auth" does not.
bool same_letters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// "%2F" becomes "/", while a '%' without two hex digits after it is kept as is: "%zz" and a
// trailing "%4" stay literal. '+' is left unchanged.
std::string percent_decode(std::string_view s) {
    std::string out;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits on '/', keeping empty pieces: "/a/b" gives "", "a", "b", and "/a/" gives "", "a", "". A
// trailing slash therefore changes the count, and "/a" never matches "/a/".
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// One engine seeded once is shared by route handlers on the server thread and issue_token on any
// thread, hence the mutex. Each character is engine() % 16 into the hex digits.
std::string random_hex(std::size_t count) {
    static std::mutex m;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(m);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "0123456789abcdef"[engine() % 16];
    return out;
}

double now_ms() {
    using namespace std::chrono;
    // Wall-clock milliseconds since the epoch, used for the JSON timestamps.
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::optional<json::Value> body_object(const Request& r) {
    auto v = json::parse(r.body);
    // Unparsable bodies and top-level values other than objects both give nullopt, so handlers may
    // assume an object.
    if (!v || !v->is_object()) return std::nullopt;
    return std::move(v.value());
}

std::string text_member(const json::Value& v, const char* key) {
    auto it = v.find(key);
    // A missing member and a non-string member both give "", so callers cannot tell them from an
    // empty string.
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Whether `path` matches `pattern`, whose {name} segments match any one segment; their decoded
// values go into `params`.
bool matches(std::string_view pattern, std::string_view path, std::map<std::string, std::string>* params = nullptr) {
    auto want = segments(pattern);
    auto got = segments(path);
    // Segment counts must agree, so a {name} never spans a '/'.
    if (want.size() != got.size()) return false;
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Only segments longer than two characters count as placeholders, so "{}" must match
        // literally. "/api/tenants/{tenant}/events" against "/api/tenants/t%201/events" sets
        // tenant to "t 1".
        if (want[i].size() > 2 && want[i].front() == '{' && want[i].back() == '}')
            found[std::string(want[i].substr(1, want[i].size() - 2))] = percent_decode(got[i]);
        else if (want[i] != got[i])
            return false;
    }
    // params is written only on a full match, so a failed try leaves the caller's map untouched.
    if (params != nullptr) *params = std::move(found);
    return true;
}

struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
};

// Requests kept waiting: the method and pattern held, and the waits of the requests that match.
struct Hold {
    std::string method;
    std::string pattern;
    // Each timer expires at time_point::max, so only a cancel from release ends the wait.
    std::vector<std::shared_ptr<asio::steady_timer>> waiting;
};

struct Script {
    Reply reply;
    // A count of 2 serves the reply twice and then removes it. A count of zero or less keeps it
    // forever.
    int times;
};

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
    // The first header whose name matches wins; later duplicates are ignored.
    for (const auto& h : headers)
        if (same_letters(h.name, name)) return h.value;
    return std::nullopt;
}

// Fields in order: status, body, headers, delay, fault. No headers, no delay, no fault.
Reply Reply::of(int status, std::string body) { return Reply{status, std::move(body), {}, {}, Fault::none}; }

Reply Reply::json(int status, const json::Value& body) { return of(status, json::write(body)); }

Reply Reply::error(int status, std::string_view message) {
    // Body {"error": message}, which serve sends as application/json.
    return json(status, json::Value{{"error", std::string(message)}});
}

Reply Reply::padded_to(std::size_t size) const {
    Reply padded = *this;
    // Pads with spaces and never shortens: a 10-byte body padded to 16 gains 6 spaces. The
    // original reply is unchanged.
    if (padded.body.size() < size) padded.body.append(size - padded.body.size(), ' ');
    return padded;
}

struct Server::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Request> log;
    // Keyed by exact method and path, with the query already split off, so a script never matches
    // a pattern.
    std::map<std::pair<std::string, std::string>, std::deque<Script>> scripts;
    // Searched from the back, so a later route wins over an earlier one that also matches.
    std::vector<Route> routes;
    std::vector<Hold> holds;
    // Every bearer token ever issued stays valid for the server's life.
    std::vector<std::string> tokens;
    std::vector<json::Value> events;  // with their operator codes, oldest first

    // One thread drives every connection, timer and posted cancel.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::uint16_t port = 0;

    // The reply for one request: a script first, then the first route that matches.
    Reply answer(Request& request) {
        // The handler is copied out and run after the lock is dropped. Handlers take the same
        // non-recursive mutex through signed_in and event_of_body, so calling them under it would
        // deadlock.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto it = scripts.find({request.method, request.path});
            if (it != scripts.end() && !it->second.empty()) {
                Script& s = it->second.front();
                Reply reply = s.reply;
                // The copy is taken before the count drops, so the last use still returns the
                // reply.
                if (s.times > 0 && --s.times == 0) it->second.pop_front();
                return reply;
            }
            for (auto r = routes.rbegin(); r != routes.rend() && !handler; ++r) {
                // matches writes params only on success, so a route that fails does not leave
                // stale params behind.
                if (r->method == request.method && matches(r->pattern, request.path, &request.params))
                    handler = r->handler;
            }
        }
        // Nothing matched: a JSON 404.
        return handler ? handler(request) : Reply::error(404, "Not found");
    }

    // The wait of a request that is held, or none. Made under the lock that `release` takes, so a
    // request either waits for a release that comes later or is not held at all.
    std::shared_ptr<asio::steady_timer> held(const Request& request, const asio::any_io_executor& ex) {
        std::lock_guard lock(mutex);
        for (Hold& h : holds) {
            if (h.method != request.method || !matches(h.pattern, request.path)) continue;
            // Made on the connection's executor, so the wait runs on the server thread like the
            // rest of the coroutine.
            auto wait = std::make_shared<asio::steady_timer>(ex, asio::steady_timer::time_point::max());
            h.waiting.push_back(wait);
            // Only the first matching hold takes the request.
            return wait;
        }
        return nullptr;
    }

    asio::awaitable<void> serve(tcp::socket socket) {
        beast::tcp_stream stream(std::move(socket));
        beast::flat_buffer buffer;
        for (;;) {
            // A fresh parser is made per request, while the buffer lives across the loop because
            // it may already hold the next pipelined request's bytes.
            http::request_parser<http::string_body> parser;
            // A body over 16 MiB fails the read, which closes the connection without a reply.
            parser.body_limit(16 * 1024 * 1024);
            // Any read error, including the client closing, ends this connection.
            auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, tuple_awaitable);
            if (read_error) break;
            const auto& in = parser.get();
            Request request;
            request.method = std::string(in.method_string());
            request.target = std::string(in.target());
            // "/api/app/login?port=5000" gives path "/api/app/login" and query "port=5000". With
            // no '?', substr(0, npos) keeps the whole target as the path.
            auto q = request.target.find('?');
            request.path = request.target.substr(0, q);
            request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
            for (const auto& field : in) request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
            request.body = in.body();
            {
                std::lock_guard lock(mutex);
                // Logged before any hold or answer, so wait_for_requests also counts requests that
                // are still held.
                log.push_back(request);
            }
            arrived.notify_all();
            // The wait's error is ignored because a cancel from release is the expected way for it
            // to end.
            if (auto wait = held(request, stream.get_executor())) (void)co_await wait->async_wait(tuple_awaitable);

            // The handler runs before the delay, so its effects on events or tokens are visible
            // while the reply still waits.
            Reply reply = answer(request);
            if (reply.delay.count() > 0) {
                asio::steady_timer timer(stream.get_executor(), reply.delay);
                co_await timer.async_wait(tuple_awaitable);
            }
            // drop closes the connection with no response at all.
            if (reply.fault == Reply::Fault::drop) break;

            http::response<http::string_body> out{static_cast<http::status>(reply.status), in.version()};
            out.set(http::field::server, "mirevox-devserver");
            // JSON by default; headers from the reply are set afterwards and override it, as the
            // login redirect does with text/plain.
            out.set(http::field::content_type, "application/json");
            for (const auto& h : reply.headers) out.set(h.name, h.value);
            out.body() = reply.body;
            out.keep_alive(in.keep_alive());
            // Sets Content-Length from the full body, which truncate then breaks on purpose.
            out.prepare_payload();
            // The header promises the full length but only half the body follows, then the
            // connection closes: a 100-byte body sends 50 bytes.
            if (reply.fault == Reply::Fault::truncate) {
                http::response_serializer<http::string_body> head(out);
                auto [head_error, head_bytes] = co_await http::async_write_header(stream, head, tuple_awaitable);
                if (!head_error)
                    co_await asio::async_write(stream, asio::buffer(reply.body.data(), reply.body.size() / 2), tuple_awaitable);
                break;
            }
            auto [write_error, written] = co_await http::async_write(stream, out, tuple_awaitable);
            // The connection stays open only while both sides asked for keep-alive.
            if (write_error || !out.keep_alive()) break;
        }
        beast::error_code ignored;
        // Shutdown and close errors are ignored because the peer may already be gone.
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.socket().close(ignored);
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(tuple_awaitable);
            // Ends once the acceptor is closed or its wait is aborted, as stop presumably does.
            // Other accept errors skip that connection and keep accepting.
            if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            // Each connection is a detached coroutine on the same io_context, so they run one at a
            // time on its thread.
            if (!error) asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }

    // Service state, under the mutex.
    bool signed_in(const Request& r) const {
        // The header is read before taking the lock because the request is not shared state.
        auto auth = r.header("Authorization");
        std::lock_guard lock(mutex);
        // Needs the exact text "Bearer " plus an issued token; the scheme is case-sensitive.
        return auth && std::any_of(tokens.begin(), tokens.end(), [&](const auto& t) { return *auth == "Bearer " + t; });
    }
    // Takes no lock itself; every caller holds mutex. The first event whose id matches is
    // returned.
    json::Value* find_event(const std::string& id) {
        for (auto& e : events)
            if (text_member(e, "id") == id) return &e;
        return nullptr;
    }
    static json::Value without_code(json::Value e) {
        // Used for listings and creation replies so the operator code does not appear there.
        e.erase("operatorCode");
        return e;
    }
    // The event whose operator code the request carries in its body; null when none matches.
    json::Value event_of_body(const json::Value& body) {
        std::lock_guard lock(mutex);
        auto* e = find_event(text_member(body, "eventId"));
        // An empty code in the body never matches, so an event whose own operatorCode is empty or
        // missing cannot be reached this way.
        if (!e || text_member(*e, "operatorCode") != text_member(body, "operatorCode") ||
            text_member(body, "operatorCode").empty())
            return nullptr;
        // Returns a copy, so callers work without the lock.
        return *e;
    }

    void install_routes(Server& server);
};

void Server::Impl::install_routes(Server& server) {
    auto& s = *this;
    // Checks sign-in before the tenant, so a missing token gives 401 even for a wrong tenant.
    // params holds "tenant" because every route using this has that placeholder.
    auto tenant_check = [&s](const Request& r) -> std::optional<Reply> {
        if (!s.signed_in(r)) return Reply::error(401, "Unauthorized");
        if (r.params.at("tenant") != s.options.tenant_id) return Reply::error(403, "Forbidden");
        return std::nullopt;
    };

    server.route("POST", "/api/auth/login", [&s, &server](const Request& r) {
        auto body = body_object(r);
        // With no password in the options, every login is refused.
        if (!body || s.options.password.empty() || text_member(*body, "email") != s.options.email ||
            text_member(*body, "password") != s.options.password)
            return Reply::error(401, "Invalid email or password");
        // Each successful login issues a new token; earlier ones stay valid.
        return Reply::json(200, {{"jwt", server.issue_token()},
                                 {"user", {{"id", "user-1"}, {"email", s.options.email}, {"displayName", s.options.display_name}}}});
    });
    server.route("GET", "/api/auth/me", [&s](const Request& r) {
        if (!s.signed_in(r)) return Reply::error(401, "Unauthorized");
        return Reply::json(
            200, {{"user", {{"id", "user-1"}, {"email", s.options.email}, {"displayName", s.options.display_name}}},
                  {"memberships", json::Value::array({{{"role", "owner"}, {"tenant", {{"id", s.options.tenant_id}, {"name", "Mirevox"}}}}})}});
    });
    server.route("GET", "/api/tenants/{tenant}/events", [&s, tenant_check](const Request& r) {
        if (auto refused = tenant_check(r)) return *refused;
        json::Value list = json::Value::array();
        // Taken after tenant_check, which locks on its own through signed_in.
        std::lock_guard lock(s.mutex);
        for (const auto& e : s.events) list.push_back(without_code(e));
        return Reply::json(200, {{"events", list}});
    });
    server.route("POST", "/api/tenants/{tenant}/events", [&server, tenant_check](const Request& r) {
        if (auto refused = tenant_check(r)) return *refused;
        auto body = body_object(r);
        // Only title and sourceLang are required; add_event fills the other fields.
        if (!body || !body->contains("title") || !body->contains("sourceLang")) return Reply::error(400, "Invalid event");
        return Reply::json(201, {{"event", without_code(server.add_event(std::move(*body)))}});
    });
    server.route("GET", "/api/tenants/{tenant}/events/{id}", [&s, tenant_check](const Request& r) {
        if (auto refused = tenant_check(r)) return *refused;
        std::lock_guard lock(s.mutex);
        auto* e = s.find_event(r.params.at("id"));
        // Returns the stored event as is, operator code included.
        return e ? Reply::json(200, {{"event", *e}}) : Reply::error(404, "Event not found");
    });
    server.route("POST", "/api/rooms/{id}/event-status", [&s](const Request& r) {
        auto body = body_object(r);
        std::string status = body ? text_member(*body, "status") : std::string();
        std::lock_guard lock(s.mutex);
        auto* e = s.find_event(r.params.at("id"));
        if (!e) return Reply::error(404, "Event not found");
        // The bearer value here is the event's operator code, not a sign-in token. When the header
        // is absent, the empty optional compares unequal and gives 401.
        if (r.header("Authorization") != "Bearer " + text_member(*e, "operatorCode"))
            return Reply::error(401, "Invalid operator code");
        // Checked after the event and code, so an unknown room gives 404 before any check on the
        // status.
        if (status != "live" && status != "ended") return Reply::error(400, "Invalid status");
        (*e)["status"] = status;
        (*e)["lastUsedAt"] = now_ms();
        return Reply::json(200, {{"ok", true}, {"status", status}});
    });
    // The web origin after a social sign-in: the browser goes back to the app's loopback callback
    // with the attempt's state and a fresh token, or with error=unavailable for a provider that is
    // not switched on.
    server.route("GET", "/api/app/login", [&s, &server](const Request& r) {
        // "port=5000&state=a%20b" gives port "5000" and state "a b". A piece with no '=' maps its
        // name to "", and a later repeat overwrites an earlier one.
        std::map<std::string, std::string> q;
        for (std::size_t start = 0; start <= r.query.size();) {
            auto end = std::min(r.query.find('&', start), r.query.size());
            auto piece = std::string_view(r.query).substr(start, end - start);
            auto eq = std::min(piece.find('='), piece.size());
            q[percent_decode(piece.substr(0, eq))] = percent_decode(piece.substr(std::min(eq + 1, piece.size())));
            start = end + 1;
        }
        const std::string port = q["port"];
        // Accepts one to five digits up to 65535, so "70000" and "" both give 400.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) || std::stoi(port) > 65535)
            return Reply::error(400, "Invalid port");
        // Keeps unreserved characters and writes every other byte as %XX in upper case: a space
        // becomes "%20" and '&' becomes "%26".
        auto encode = [](std::string_view text) {
            std::string out;
            for (unsigned char c : text) {
                if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
                else out += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
            }
            return out;
        };
        std::string location = "http://127.0.0.1:" + port + "/callback?state=" + encode(q["state"]);
        const auto& on = s.options.providers;
        // A missing provider parameter reads as "", so it is unavailable unless "" itself is
        // listed.
        if (std::find(on.begin(), on.end(), q["provider"]) == on.end()) {
            location += "&error=unavailable";
        } else {
            location += "&token=" + encode(server.issue_token()) + "&email=" + encode(s.options.email) +
                        "&name=" + encode(s.options.display_name);
        }
        // Empty body with Location. The Content-Type header replaces the JSON default in serve.
        return Reply{302, "", {{"Location", location}, {"Content-Type", "text/plain"}}, {}, Reply::Fault::none};
    });
    server.route("GET", "/api/app/providers",
                 [&s](const Request&) { return Reply::json(200, {{"providers", s.options.providers}}); });
    server.route("POST", "/api/realtime/token", [&s](const Request& r) {
        auto body = body_object(r);
        // Only one value of kind is accepted, and it is checked before the operator code: a wrong
        // kind gives 400, not 403.
        if (!body || text_member(*body, "kind") != "soniox") return Reply::error(400, "Unsupported kind");
        if (s.event_of_body(*body).is_null()) return Reply::error(403, "Invalid operator code");
        // 32 random hex digits, expiring 3,600,000 ms (one hour) after now.
        return Reply::json(200, {{"value", "temp-" + random_hex(32)}, {"expiresAt", now_ms() + 3'600'000}});
    });
    server.route("POST", "/api/mirevox/suggest", [&s](const Request& r) {
        auto body = body_object(r);
        if (!body) return Reply::error(400, "Invalid request");
        if (s.event_of_body(*body).is_null()) return Reply::error(403, "Invalid operator code");
        json::Value sources = json::Value::array();
        // Only the first note's title is cited, and only on the first suggestion.
        if (auto notes = body->find("notes"); notes != body->end() && notes->is_array() && !notes->empty())
            sources.push_back(text_member(notes->front(), "title"));
        return Reply::json(
            200, {{"suggestions", json::Value::array({{{"text", "Could you tell me a little more about that?"},
                                                        {"meaning", "그 부분을 조금 더 설명해 주시겠어요?"},
                                                        {"sources", sources}},
                                                       {{"text", "Let me check and get back to you."},
                                                        {"meaning", "확인하고 다시 말씀드릴게요."},
                                                        {"sources", json::Value::array()}}})}});
    });
    server.route("POST", "/api/mirevox/summary", [&s](const Request& r) {
        auto body = body_object(r);
        if (!body) return Reply::error(400, "Invalid request");
        if (s.event_of_body(*body).is_null()) return Reply::error(403, "Invalid operator code");
        json::Value mine = json::Value::array(), theirs = json::Value::array();
        // Lines from "me" give their text to mine; any other line gives its translation to theirs.
        // [{who:"me",text:"hi"},{who:"you",translation:"네"}] gives mine ["hi"] and theirs ["네"].
        if (auto lines = body->find("lines"); lines != body->end() && lines->is_array()) {
            for (const auto& line : *lines) {
                if (!line.is_object()) continue;
                if (text_member(line, "who") == "me") mine.push_back(text_member(line, "text"));
                else theirs.push_back(text_member(line, "translation"));
            }
        }
        return Reply::json(200, {{"summary", {{"mine", mine}, {"theirs", theirs}}}});
    });
}

// Routes go in at construction, so a later route call with the same method and pattern replaces a
// built-in one.
Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->install_routes(*this); }

Server::~Server() { stop(); }

Status Server::start() {
    // The factory lets accept_loop be started on the server's io_context, and the thread and bound
    // port are handed over for start to fill.
    return serve_loopback(impl_->io, impl_->acceptor, impl_->options.port, "devserver",
                          [impl = impl_.get()] { return impl->accept_loop(); }, impl_->thread, impl_->port);
}

void Server::stop() { stop_serving(impl_->io, impl_->acceptor, impl_->thread); }

std::uint16_t Server::port() const { return impl_->port; }

// Built from port(), so it reads port 0 until start has bound the socket.
std::string Server::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<Request> Server::requests() const {
    std::lock_guard lock(impl_->mutex);
    // A copy, so callers read it without holding the lock.
    return impl_->log;
}

void Server::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

bool Server::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // Counts every request since the last clear_requests, not only new ones. Returns false when
    // the limit passes first.
    return impl_->arrived.wait_for(lock, limit, [&] { return impl_->log.size() >= count; });
}

void Server::script(std::string method, std::string path, Reply reply, int times) {
    std::lock_guard lock(impl_->mutex);
    // Appended to that key's queue, so earlier scripts for the same method and path are used up
    // first.
    impl_->scripts[{std::move(method), std::move(path)}].push_back(Script{std::move(reply), times});
}

void Server::route(std::string method, std::string pattern, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // Removes any route with the same method and pattern before adding, so the newest handler is
    // the only one kept.
    std::erase_if(impl_->routes, [&](const Route& r) { return r.method == method && r.pattern == pattern; });
    impl_->routes.push_back(Route{std::move(method), std::move(pattern), std::move(handler)});
}

void Server::hold(std::string method, std::string pattern) {
    std::lock_guard lock(impl_->mutex);
    // Requests whose method and path match the pattern wait from now until release is called with
    // this exact method and pattern.
    impl_->holds.push_back(Hold{std::move(method), std::move(pattern), {}});
}

void Server::release(const std::string& method, const std::string& pattern) {
    std::vector<std::shared_ptr<asio::steady_timer>> waiting;
    {
        std::lock_guard lock(impl_->mutex);
        for (Hold& h : impl_->holds)
            if (h.method == method && h.pattern == pattern) waiting.insert(waiting.end(), h.waiting.begin(), h.waiting.end());
        // Removed along with its waits, so matching requests that arrive afterwards pass straight
        // through.
        std::erase_if(impl_->holds, [&](const Hold& h) { return h.method == method && h.pattern == pattern; });
    }
    // The waits belong to the server's thread: they are ended there.
    asio::post(impl_->io, [waiting = std::move(waiting)] {
        for (const auto& wait : waiting) wait->cancel();
    });
}

const Options& Server::options() const { return impl_->options; }

std::string Server::issue_token() {
    // "dev-" plus 40 hex digits. random_hex locks its own mutex before this one is taken.
    std::string token = "dev-" + random_hex(40);
    std::lock_guard lock(impl_->mutex);
    impl_->tokens.push_back(token);
    return token;
}

json::Value Server::add_event(json::Value event) {
    // A value that is not an object is replaced by an empty object, which then gets every default.
    if (!event.is_object()) event = json::Value::object();
    std::lock_guard lock(impl_->mutex);
    // Read once, so createdAt and lastUsedAt get the same value.
    const double now = now_ms();
    auto fill = [&](const char* key, json::Value value) {
        if (!event.contains(key)) event[key] = std::move(value);
    };
    // Only missing keys are filled. The third event gets "evt-3-" plus 6 hex digits, while a
    // caller-supplied id is kept even if it repeats.
    fill("id", "evt-" + std::to_string(impl_->events.size() + 1) + "-" + random_hex(6));
    fill("slug", random_hex(8));
    fill("title", "회의");
    fill("sourceLang", "en");
    fill("targetLangs", json::Value::array({"ko"}));
    fill("status", "scheduled");
    fill("useCase", "meeting");
    fill("createdAt", now);
    fill("lastUsedAt", now);
    fill("operatorCode", "op-" + random_hex(24));
    impl_->events.push_back(event);
    return event;
}

std::optional<json::Value> Server::event(const std::string& id) const {
    std::lock_guard lock(impl_->mutex);
    auto* e = impl_->find_event(id);
    // A copy including the operator code, or nullopt when no event has that id.
    return e ? std::optional<json::Value>(*e) : std::nullopt;
}

}  // namespace mirevox::devserver
