// The only place where Boost.Beast's WebSocket and TLS streams are used on the client side.
#include "src/soniox/websocket.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "src/platform/browser.h"
#include "src/platform/tls_roots.h"

namespace mirevox::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Each awaited step yields its error code as the first tuple element instead of throwing, so every
// step below checks that code and turns it into a `fail` result.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

// Filled only by `parse_url`; `host` and `port` feed the name lookup and the TLS name check, while
// `host_header` and `target` go into the upgrade request.
struct Url {
    bool secure = false;
    std::string host;         // without brackets
    std::string port;
    std::string host_header;  // host[:port] as written
    std::string target;       // path and query
};

Result<Url> parse_url(std::string_view url) {
    Url u;
    if (url.starts_with("wss://")) {
        u.secure = true;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else {
        return fail("unsupported URL scheme");
    }
    // The authority ends at the first '/', '?' or '#'; with none of them the whole remainder is
    // the authority and the target becomes "/".
    const auto end = url.find_first_of("/?#");
    const std::string_view authority = url.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view() : url.substr(end);
    rest = rest.substr(0, rest.find('#'));
    u.target = rest.empty() ? "/" : rest.front() == '?' ? "/" + std::string(rest) : std::string(rest);
    // URLs that carry user information in the authority are refused.
    if (authority.find('@') != std::string_view::npos) return fail("URL with user information");

    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 literal must be followed by nothing or by ':' and a port; the brackets are
    // stripped from `host`.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return fail("bad URL host");
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return fail("bad URL host");
        if (!after.empty()) port = after.substr(1);
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return fail("URL without host");
    if (!port.empty()) {
        // The length and digit tests run first, so `stoul` only sees one to five digits and cannot
        // throw; the value must then lie between 1 and 65535.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535)
            return fail("bad URL port");
    }
    u.host = host;
    // An absent port falls back to the scheme's default: 443 for wss, 80 for ws.
    u.port = port.empty() ? (u.secure ? "443" : "80") : std::string(port);
    u.host_header = authority;
    return u;
}

// True when `host` parses as an IPv4 or IPv6 literal; TLS server name indication carries host
// names only, so such hosts skip it.
bool is_ip_address(const std::string& host) {
    boost::system::error_code ec;
    (void)asio::ip::make_address(host, ec);
    return !ec;
}

// A close frame, end of stream or truncated TLS shutdown all map to the one `CONNECTION_CLOSED`
// text, so callers see a single reason for an ordinary close.
std::string describe(const boost::system::error_code& ec) {
    if (ec == websocket::error::closed || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
        return CONNECTION_CLOSED;
    return ec.message();
}

// Trusts the compiled-in roots (and test roots) only; TLS 1.2 at least.
Result<std::shared_ptr<ssl::context>> tls_context() {
    // Exceptions thrown while building the context become a `fail` result rather than leaving the
    // coroutine.
    try {
        auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
        ctx->set_verify_mode(ssl::verify_peer);
        const std::string roots = platform::trusted_roots_pem();
        boost::system::error_code ec;
        ctx->add_certificate_authority(asio::buffer(roots), ec);
        if (ec) return fail("trusted roots: " + ec.message());
        return ctx;
    } catch (const std::exception& e) {
        return fail(std::string("TLS context: ") + e.what());
    }
}

// Name lookup bounded by the deadline.
Task<Result<tcp::resolver::results_type>> resolve(const Url& url, Clock::time_point deadline) {
    // The timer cancels the lookup when the deadline passes; its handler holds the resolver by
    // shared pointer, so the resolver lives until that handler has run.
    auto ex = co_await asio::this_coro::executor;
    auto resolver = std::make_shared<tcp::resolver>(ex);
    asio::steady_timer timer(ex, deadline);
    timer.async_wait([resolver](boost::system::error_code ec) {
        if (!ec) resolver->cancel();
    });
    auto resolved = co_await resolver->async_resolve(url.host, url.port, tuple_awaitable);
    timer.cancel();
    const auto ec = std::get<0>(resolved);
    // An abort is reported as a timeout only once the deadline has passed; any other error keeps
    // its own message.
    if (ec == asio::error::operation_aborted && Clock::now() >= deadline) co_return fail("name lookup timed out");
    if (ec) co_return fail(ec.message());
    co_return std::move(std::get<1>(resolved));
}

// Larger than a 100 ms audio chunk (4,800 bytes) and the frame header around it.
constexpr std::size_t kWriteBufferBytes = 8192;

// `Next` is either a plain TCP stream or a TLS stream over one; `secure` follows from that type
// and switches the TLS steps in `connect` on or off.
template <class Next>
class Socket final : public Connection {
public:
    static constexpr bool secure = !std::is_same_v<Next, beast::tcp_stream>;

    template <class... Args>
    explicit Socket(std::shared_ptr<ssl::context> ctx, Args&&... args)
        : ctx_(std::move(ctx)), ws_(std::forward<Args>(args)...) {}

    // The steps run in this order: TCP connect, TLS handshake with the server name and host name
    // check, then the WebSocket upgrade, all under the one deadline.
    Task<Status> connect(const Url& url, const tcp::resolver::results_type& at, Clock::time_point deadline,
                         const OpenOptions& options) {
        auto& lowest = beast::get_lowest_layer(ws_);
        // The expiry on the lowest layer bounds both the TCP connect and the TLS handshake.
        lowest.expires_at(deadline);
        auto [ec, endpoint] = co_await lowest.async_connect(at, tuple_awaitable);
        if (ec) co_return fail(describe(ec));
        platform::keep_from_children(static_cast<std::intptr_t>(lowest.socket().native_handle()));
        if constexpr (secure) {
            if (!is_ip_address(url.host) && !SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), url.host.c_str()))
                co_return fail("TLS server name");
            ws_.next_layer().set_verify_callback(ssl::host_name_verification(url.host));
            auto [tls_error] = co_await ws_.next_layer().async_handshake(ssl::stream_base::client, tuple_awaitable);
            if (tls_error) co_return fail(describe(tls_error));
        }
        // From here on the WebSocket's own timers watch the connection.
        lowest.expires_never();
        websocket::stream_base::timeout timeout;
        // The upgrade gets whatever time is left, with a 1 ms floor. Example: with a 10 s deadline
        // of which 7 s are used, it gets 3 s.
        timeout.handshake_timeout = std::max<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(1));
        timeout.idle_timeout = options.idle_timeout;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        // A client masks what it sends through this buffer, and every buffer's worth is a write of
        // its own to the socket: room for a whole audio chunk sends each chunk in one.
        ws_.write_buffer_bytes(kWriteBufferBytes);
        // Each upgrade request gets every configured header; `set` replaces any header of the same
        // name.
        ws_.set_option(websocket::stream_base::decorator([headers = options.headers](websocket::request_type& request) {
            for (const Header& h : headers) request.set(h.name, h.value);
        }));
        auto [handshake_error] = co_await ws_.async_handshake(url.host_header, url.target, tuple_awaitable);
        if (handshake_error) co_return fail(describe(handshake_error));
        co_return ok_status();
    }

    // The text flag applies to the next message, so each call sends one whole text message.
    Task<Status> write_text(std::string text) override {
        ws_.text(true);
        auto [ec, written] = co_await ws_.async_write(asio::buffer(text), tuple_awaitable);
        if (ec) co_return fail(describe(ec));
        co_return ok_status();
    }

    Task<Status> write_binary(std::span<const std::uint8_t> payload) override {
        ws_.binary(true);
        auto [ec, written] = co_await ws_.async_write(asio::buffer(payload.data(), payload.size()), tuple_awaitable);
        if (ec) co_return fail(describe(ec));
        co_return ok_status();
    }

    // A fresh buffer per call holds exactly one message; `got_text` tells a text message from a
    // binary one.
    Task<Result<Message>> read() override {
        beast::flat_buffer buffer;
        auto [ec, size] = co_await ws_.async_read(buffer, tuple_awaitable);
        if (ec) co_return fail(describe(ec));
        co_return Message{ws_.got_text(), beast::buffers_to_string(buffer.data())};
    }

    // Closes the TCP socket directly, without a close frame, so pending reads and writes end with
    // an error.
    void drop() override { beast::get_lowest_layer(ws_).close(); }

private:
    // Declared before `ws_`, so it is destroyed after the stream that uses it; it stays null for
    // plain connections.
    std::shared_ptr<ssl::context> ctx_;  // outlives the stream that uses it
    websocket::stream<Next> ws_;
};

// On failure the half-open socket is dropped before the error is returned; on success it is handed
// back as a `Connection`.
template <class S>
Task<Result<std::shared_ptr<Connection>>> connect(std::shared_ptr<S> socket, const Url& url,
                                                  const tcp::resolver::results_type& at, Clock::time_point deadline,
                                                  const OpenOptions& options) {
    auto status = co_await socket->connect(url, at, deadline, options);
    if (!status) {
        socket->drop();
        co_return fail(status.error());
    }
    co_return std::shared_ptr<Connection>(std::move(socket));
}

}  // namespace

// The deadline is computed once and shared by the lookup, the connect, the TLS handshake and the
// upgrade. Example: a 5 s connect timeout with a 1 s lookup leaves 4 s for the rest.
Task<Result<std::shared_ptr<Connection>>> open(std::string url_text, OpenOptions options) {
    auto url = parse_url(url_text);
    if (!url) co_return fail(url.error());
    const auto deadline = Clock::now() + options.connect_timeout;
    auto at = co_await resolve(*url, deadline);
    if (!at) co_return fail(at.error());
    auto ex = co_await asio::this_coro::executor;
    if (!url->secure) {
        auto socket = std::make_shared<Socket<beast::tcp_stream>>(nullptr, ex);
        co_return co_await connect(std::move(socket), *url, *at, deadline, options);
    }
    // A new TLS context is built for each secure open; failing to load the roots fails the open.
    auto ctx = tls_context();
    if (!ctx) co_return fail(ctx.error());
    // The executor and the context are forwarded to the TLS stream's constructor, and the shared
    // pointer is also kept in `ctx_`.
    auto socket = std::make_shared<Socket<beast::ssl_stream<beast::tcp_stream>>>(*ctx, ex, **ctx);
    co_return co_await connect(std::move(socket), *url, *at, deadline, options);
}

}  // namespace mirevox::ws
