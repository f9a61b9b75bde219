// TLS as the HTTP client does it: only compiled-in roots (plus a test root added through the
// test-only hook) are trusted, host names are checked, and https never redirects to http.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "src/account/http_client.h"
#include "src/platform/tls_roots.h"
#include "tests/support/block_on.h"
#include "tests/support/test_ca.h"
#include "tools/devserver/devserver.h"

namespace mirevox {
namespace {

using testing::block_on;

// A unique_ptr whose deleter is the OpenSSL free function given as a template argument, so each
// handle is freed at scope end without storing a deleter object.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// The identity's certificate and key, read from their PEM texts into the context.
void use_identity(SSL_CTX* ctx, const devserver::TlsIdentity& identity) {
    // The BIO reads the PEM text in place; being a temporary, it lives until the end of the full
    // expression that reads from it.
    auto read = [](const std::string& pem) {
        return Owned<BIO, BIO_free_all>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    };
    Owned<X509, X509_free> cert(PEM_read_bio_X509(read(identity.certificate_pem).get(), nullptr, nullptr, nullptr));
    Owned<EVP_PKEY, EVP_PKEY_free> key(PEM_read_bio_PrivateKey(read(identity.key_pem).get(), nullptr, nullptr, nullptr));
    SSL_CTX_use_certificate(ctx, cert.get());
    SSL_CTX_use_PrivateKey(ctx, key.get());
}

// A one-thread HTTPS server on 127.0.0.1 with a certificate from its own test authority; every
// connection gets the same canned reply.
class TlsServer {
public:
    TlsServer(const char* alt_name, std::string reply) : reply_(std::move(reply)) {
        std::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to a peer that may have hung up
        ctx_.reset(SSL_CTX_new(TLS_server_method()));
        use_identity(ctx_.get(), ca_.identity(alt_name));

        // The zeroed address leaves the port at 0, so the system picks a free one; getsockname
        // then reads it back into at.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&at), len);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
        port_ = ntohs(at.sin_port);
        // The thread starts only after the context and the listening socket exist, since serve
        // uses both.
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown makes the blocked accept fail, so serve returns; the join comes before close so the
    // thread never touches a closed descriptor.
    ~TlsServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string ca_pem() const { return ca_.pem(); }
    std::string url(const char* host = "127.0.0.1") const { return "https://" + std::string(host) + ":" + std::to_string(port_) + "/"; }
    int handshakes() const { return handshakes_; }

private:
    void serve() {
        while (!stopping_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            Owned<SSL, SSL_free> ssl(SSL_new(ctx_.get()));
            SSL_set_fd(ssl.get(), c);
            // Only a finished handshake is counted; a client that rejects the certificate leaves
            // the count unchanged. The request is read just up to the blank line after its headers
            // and is never parsed.
            if (SSL_accept(ssl.get()) == 1) {
                ++handshakes_;
                std::string head;
                char buf[4096];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    int n = SSL_read(ssl.get(), buf, sizeof buf);
                    if (n <= 0) break;
                    head.append(buf, static_cast<std::size_t>(n));
                }
                SSL_write(ssl.get(), reply_.data(), static_cast<int>(reply_.size()));
                SSL_shutdown(ssl.get());
            }
            // Errors queued by a failed handshake are dropped here so they are not reported
            // against the next connection.
            ERR_clear_error();
            ::close(c);
        }
    }

    std::string reply_;
    testing::TestCa ca_;
    Owned<SSL_CTX, SSL_CTX_free> ctx_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

// Content-Length 2 matches the two-byte body, and Connection: close ends the exchange after it.
const std::string ok_reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

Result<HttpResponse> get(const std::string& url) { return block_on(http_client().send(HttpRequest{"GET", url, {}, {}})); }

TEST(Tls, CompiledInBundleHoldsThePublicRoots) {
    auto pem = platform::public_roots_pem();
    // More than 100000 bytes, starting with a PEM header, rules out an empty or placeholder
    // bundle.
    EXPECT_GT(pem.size(), 100'000u);
    EXPECT_EQ(pem.substr(0, 27), "-----BEGIN CERTIFICATE-----");
}

TEST(Tls, TrustsOnlyKnownRootsAndChecksTheHostName) {
    // The certificate's IP name matches the URL's host, so the only reason the first get fails is
    // the unknown authority.
    TlsServer server("IP:127.0.0.1", ok_reply);
    EXPECT_FALSE(get(server.url()));  // its authority is nobody the program knows

    platform::add_test_root(server.ca_pem());
    auto reply = get(server.url());
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");

    TlsServer other_name("DNS:service.example", ok_reply);
    platform::add_test_root(other_name.ca_pem());
    EXPECT_FALSE(get(other_name.url()));  // trusted authority, wrong host name
}

TEST(Tls, NeverFollowsARedirectFromHttpsToHttp) {
    devserver::Server plain;
    ASSERT_TRUE(plain.start());
    TlsServer server("IP:127.0.0.1", "HTTP/1.1 302 Found\r\nLocation: " + plain.url() +
                                         "/api/auth/me\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    platform::add_test_root(server.ca_pem());
    // The Bearer header would reach the plain server if the redirect were followed. One handshake
    // and no request on the plain server show that neither a retry nor the http request happened.
    auto reply = block_on(http_client().send(HttpRequest{"GET", server.url(), {{"Authorization", "Bearer secret"}}, {}}));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "redirect from https to http refused");
    EXPECT_EQ(server.handshakes(), 1);
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
}  // namespace mirevox
