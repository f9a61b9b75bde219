#include "src/login/callback_server.h"

#include <array>
#include <list>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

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
    const std::size_t body_end =
        head_end + 4 + content_length(text::make_valid_utf8(std::string_view(buffer).substr(0, head_end)));
    while (buffer.size() < body_end) {
        const Read r = co_await read_some(socket, buffer);
        if (r == Read::end) break;
        if (r == Read::failed) co_return;
    }
    auto answer = answer_callback_request(buffer, shared.expected_state);
    if (!answer) co_return;
    const CallbackReply& reply = answer->reply;
    QueryMap& params = answer->params;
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

}  // namespace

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
                outcome.send(LoginReplaced{});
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
