#include "src/login/callback_server.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <list>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "src/login_window/closer.h"
#include "src/platform/browser.h"
#include "src/runtime/timings.h"
#include "src/text/text.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

struct LoopbackListener::Impl {
    tcp::acceptor acceptor{runtime().executor()};
};

LoopbackListener::LoopbackListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&&) noexcept = default;
LoopbackListener::~LoopbackListener() = default;

Result<LoopbackListener> LoopbackListener::bind() {
    auto impl = std::make_unique<Impl>();
    boost::system::error_code ec;
    const tcp::endpoint at(asio::ip::address_v4::loopback(), 0);
    impl->acceptor.open(at.protocol(), ec);
    if (!ec) platform::keep_from_children(static_cast<std::intptr_t>(impl->acceptor.native_handle()));
    if (!ec) impl->acceptor.bind(at, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(ec.message());
    return LoopbackListener(std::move(impl));
}

Result<std::uint16_t> LoopbackListener::port() const {
    boost::system::error_code ec;
    const auto at = impl_->acceptor.local_endpoint(ec);
    if (ec) return fail(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    return at.port();
}

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Lines split at each line feed, one trailing carriage return removed from each.
std::vector<std::string_view> head_lines(std::string_view head) {
    std::vector<std::string_view> lines;
    if (head.empty()) return lines;
    for (std::size_t start = 0; start <= head.size();) {
        std::size_t end = head.find('\n', start);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The scalar value at `i` of valid UTF-8, and its length.
char32_t scalar_at(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    return c;
}

// The second token of the request line (tokens separated by runs of Unicode white space).
std::optional<std::string> request_target(std::string_view head) {
    const auto lines = head_lines(head);
    if (lines.empty()) return std::nullopt;
    std::string_view rest = lines.front();
    for (int token = 0; token < 2; ++token) {
        rest = text::trim_start(rest);
        if (rest.empty()) return std::nullopt;
        std::size_t end = 0;
        while (end < rest.size()) {
            std::size_t length = 1;
            if (text::is_white_space(scalar_at(rest, end, length))) break;
            end += length;
        }
        if (token == 1) return std::string(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

enum class Read { data, end, failed };

// One read of at most CALLBACK_READ_SIZE bytes, appended to `buffer`. The connection's own time
// limit (see `connection`) bounds how long it waits.
Task<Read> read_some(tcp::socket& socket, std::string& buffer) {
    std::array<char, CALLBACK_READ_SIZE> area;
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(area), tuple_awaitable);
    if (ec == asio::error::eof) co_return Read::end;
    if (ec) co_return Read::failed;
    buffer.append(area.data(), n);
    co_return Read::data;
}

// What the connections of one server share with its loop. Everything here is touched on the
// server's strand only: the loop and its connection tasks never run at the same time.
struct Connections {
    explicit Connections(const asio::any_io_executor& ex) : wake(ex, asio::steady_timer::time_point::max()) {}

    std::string expected_state;
    std::chrono::milliseconds limit{};
    // Open connections, oldest first; the loop closes them when the server ends.
    std::list<std::weak_ptr<tcp::socket>> open;
    // Set by the connection that got the 200 page; the loop delivers it.
    std::optional<QueryMap> accepted;
    const tcp::socket* accepted_socket = nullptr;
    bool ended = false;
    // Cancelled to wake the loop when a callback has been accepted.
    asio::steady_timer wake;
};

// At most this many connections are served at once; a newer one closes the oldest, so that
// connections left open by another program cannot keep the browser's callback out.
constexpr std::size_t kMaxConnections = 32;

// Writes the whole reply, then ends the sending direction. A write error is ignored.
Task<void> write_callback_reply(tcp::socket& socket, const CallbackReply& reply) {
    const std::string bytes = callback_reply_bytes(reply);
    co_await asio::async_write(socket, asio::buffer(bytes), tuple_awaitable);
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
}

// Takes what the client still sends until it closes (bounded), so that closing with unread bytes
// does not reset the connection and destroy the reply before the client reads it.
Task<void> drain(tcp::socket& socket) {
    std::string discard;
    for (std::size_t taken = 0; taken <= CALLBACK_HEAD_LIMIT + CALLBACK_BODY_LIMIT;) {
        if (co_await read_some(socket, discard) != Read::data) break;
        taken += discard.size();
        discard.clear();
    }
}

// Reads one request and answers it. A 200 reply hands its parameters to the loop.
Task<void> serve(tcp::socket& socket, Connections& shared) {
    std::string buffer;
    std::size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
        const std::size_t searched = buffer.size() < 3 ? 0 : buffer.size() - 3;
        if (co_await read_some(socket, buffer) != Read::data) co_return;
        head_end = buffer.find("\r\n\r\n", searched);  // only the new bytes (and the 3 before them)
        if (head_end == std::string::npos && buffer.size() > CALLBACK_HEAD_LIMIT) co_return;
    }
    if (head_end > CALLBACK_HEAD_LIMIT) co_return;  // however it arrived, an over-long head is dropped
    const std::string head = text::make_valid_utf8(std::string_view(buffer).substr(0, head_end));
    const std::size_t body_start = head_end + 4;
    const std::size_t body_end = body_start + content_length(head);
    while (buffer.size() < body_end) {
        const Read r = co_await read_some(socket, buffer);
        if (r == Read::end) break;
        if (r == Read::failed) co_return;
    }
    const auto target = request_target(head);
    if (!target) co_return;

    QueryMap params;
    if (auto q = target->find('?'); q != std::string::npos) params = parse_query(std::string_view(*target).substr(q + 1));
    const std::string body =
        text::make_valid_utf8(std::string_view(buffer).substr(body_start, std::min(buffer.size(), body_end) - body_start));
    for (auto& [key, value] : parse_query(body)) params[key] = std::move(value);

    const CallbackReply reply = choose_callback_reply(*target, params, shared.expected_state);
    co_await write_callback_reply(socket, reply);
    if (reply.status == "200 OK" && !shared.ended && !shared.accepted) {
        shared.accepted = std::move(params);
        shared.accepted_socket = &socket;
        shared.wake.cancel();
    }
    co_await drain(socket);
}

// One connection, served beside the others within one time limit for all of it: a client that
// sends its request a byte at a time, or nothing at all, is dropped when the limit is reached.
Task<void> connection(std::shared_ptr<Connections> shared, std::shared_ptr<tcp::socket> socket) {
    asio::steady_timer limit(socket->get_executor(), shared->limit);
    co_await (serve(*socket, *shared) || limit.async_wait(tuple_awaitable));
    boost::system::error_code ec;
    socket->close(ec);
}

// Ends every connection still open, except the one whose 200 page is on its way to the browser.
void close_connections(Connections& shared) {
    shared.ended = true;
    for (auto& weak : shared.open) {
        auto socket = weak.lock();
        if (!socket || socket.get() == shared.accepted_socket) continue;
        boost::system::error_code ec;
        socket->close(ec);
    }
    shared.open.clear();
}

// Keeps the list of open connections short, closing the oldest beyond the cap.
void admit(Connections& shared, std::shared_ptr<tcp::socket> socket) {
    shared.open.remove_if([](const std::weak_ptr<tcp::socket>& w) { return w.expired(); });
    while (shared.open.size() >= kMaxConnections) {
        if (auto oldest = shared.open.front().lock()) {
            boost::system::error_code ec;
            oldest->close(ec);
        }
        shared.open.pop_front();
    }
    shared.open.push_back(socket);
}

std::string login_window_title(std::string_view state) { return "mirevox-login-" + std::string(state.substr(0, 12)); }

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return text::make_valid_utf8(bytes);
}

QueryMap parse_query(std::string_view text) {
    QueryMap map;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        std::string key = percent_decode(piece.substr(0, eq));
        map[std::move(key)] = eq == std::string_view::npos ? std::string() : percent_decode(piece.substr(eq + 1));
        start = end + 1;
    }
    return map;
}

std::uint64_t content_length(std::string_view head) {
    for (std::string_view line : head_lines(head)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!ascii_iequals(text::trim(line.substr(0, colon)), "content-length")) continue;
        std::string_view value = text::trim(line.substr(colon + 1));
        if (!value.empty() && value.front() == '+') value.remove_prefix(1);
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::uint64_t n = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc()) continue;
        return std::min<std::uint64_t>(n, CALLBACK_BODY_LIMIT);
    }
    return 0;
}

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

CallbackReply choose_callback_reply(std::string_view target, const QueryMap& params, std::string_view expected_state) {
    // The path alone, matched whole: "/callback/x" or "/callbackX/../x" is another path.
    if (target.substr(0, target.find('?')) != "/callback") return {"404 Not Found", "mirevox", ""};
    auto state = params.find("state");
    if (state == params.end() || !same_secret(state->second, expected_state))
        return {"409 Conflict", "mirevox",
                "이 로그인 창은 지난 시도예요. 앱에서 가장 최근에 연 창으로 로그인해 주세요."};
    if (params.count("error")) return {"200 OK", login_window_title(expected_state), "로그인을 취소했어요. 앱으로 돌아가 주세요."};
    return {"200 OK", login_window_title(expected_state), "로그인됐어요. 미레복스 앱으로 돌아갔어요."};
}

std::string callback_reply_bytes(const CallbackReply& reply) {
    const std::string page =
        "<!doctype html><meta charset=utf-8><title>" + reply.title +
        "</title><body style=\"font-family:-apple-system,'Segoe UI',sans-serif;padding:48px;background:#f5f6f8;"
        "color:#191f28\"><h2>" +
        reply.heading +
        "</h2><p style=\"color:#6b7684\">이 탭은 닫으셔도 돼요.</p><script>setTimeout(function(){window.close()},300)"
        "</script></body>";
    return "HTTP/1.1 " + reply.status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page;
}

Task<void> login_callback_task(LoopbackListener listener, std::string expected_state,
                               OneshotSender<CallbackOutcome> outcome, SignalReceiver replaced,
                               SignalReceiver attempt) {
    const Timings t = timings();
    tcp::acceptor& acceptor = listener.impl().acceptor;
    const asio::any_io_executor strand = co_await asio::this_coro::executor;
    asio::steady_timer deadline(strand, t.callback_deadline);
    auto shared = std::make_shared<Connections>(strand);
    shared->expected_state = expected_state;
    shared->limit = t.callback_connection;
    // Whatever ends the server ends its connections with it (the accepted one finishes its page).
    struct CloseAll {
        Connections& shared;
        ~CloseAll() { close_connections(shared); }
    } close_all{*shared};

    while (!shared->accepted) {
        auto event = co_await (replaced.receive() || attempt.receive() || deadline.async_wait(tuple_awaitable) ||
                               shared->wake.async_wait(tuple_awaitable) || acceptor.async_accept(tuple_awaitable));
        switch (event.index()) {
            case 0:
                outcome.send(fail(std::string(NEW_LOGIN_STARTED)));
                co_return;
            case 1:  // nobody waits for this server any more
                co_return;
            case 2:
                outcome.send(fail(std::string(LOGIN_TIMED_OUT)));
                co_return;
            case 3:  // a connection accepted the callback
                continue;
            default:
                break;
        }
        auto [accept_error, socket] = std::move(std::get<4>(event));
        if (accept_error) continue;
        platform::keep_from_children(static_cast<std::intptr_t>(socket.native_handle()));
        auto connected = std::make_shared<tcp::socket>(std::move(socket));
        admit(*shared, connected);
        asio::co_spawn(strand, connection(shared, std::move(connected)), asio::detached);
    }
    try {
        std::thread(static_cast<void (*)(std::string)>(close_login_windows), login_window_title(expected_state))
            .detach();
    } catch (const std::system_error&) {
        // The page also closes itself; the outcome matters more than the window.
    }
    outcome.send(std::move(*shared->accepted));
}

}  // namespace mirevox
