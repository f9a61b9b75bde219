// What both stand-in servers share: a listener on 127.0.0.1 served by one thread of its own.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "src/records/result.h"

namespace mirevox::devserver {

// Binds 127.0.0.1:`port` (0: chosen by the system), starts `accept_loop` and the serving thread;
// the bound port goes to `bound`.
template <class AcceptLoop>
Status serve_loopback(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor& acceptor, std::uint16_t port,
                      const std::string& who, AcceptLoop accept_loop, std::thread& thread, std::uint16_t& bound) {
    namespace asio = boost::asio;
    boost::system::error_code ec;
    asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(who + ": " + ec.message());
    bound = acceptor.local_endpoint().port();
    asio::co_spawn(io, accept_loop(), asio::detached);
    thread = std::thread([&io] { io.run(); });
    // Named, so that a profile of a process that runs the stand-in beside the program tells the two apart.
    pthread_setname_np(thread.native_handle(), "stand-in");
    return ok_status();
}

// Stops the serving thread and closes the listener, so that a later connection is refused rather
// than left waiting; nothing when it never started.
inline void stop_serving(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor& acceptor, std::thread& thread) {
    if (!thread.joinable()) return;
    io.stop();
    thread.join();
    boost::system::error_code ignored;
    acceptor.close(ignored);  // the thread is gone: nothing else touches the listener now
}

}  // namespace mirevox::devserver
