/*
 * Sends HTTP requests on one background thread that drives libcurl's multi interface.
 * HttpClient::send checks the request, wraps it in a shared Transfer and puts it in the Engine's
 * inbox. The engine thread starts each hop and runs curl. When a hop completes, it either follows
 * a redirect by starting the hop again or sends the response or error through the transfer's
 * oneshot channel, which send awaits. libcurl is loaded with dlopen on first use. Only the engine
 * thread touches a Transfer, except for the abandoned flag, which is set when the awaiting task
 * goes away.
 */
#include "src/account/http_client.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <dlfcn.h>
#if defined(__linux__)
#include <pthread.h>
#endif

#include "src/platform/browser.h"
#include "src/platform/tls_roots.h"
#include "src/runtime/queue.h"
#include "src/runtime/timings.h"

namespace mirevox {

namespace {

using Clock = std::chrono::steady_clock;

// This is counted per request across all hops, so the eleventh redirect fails the request.
constexpr int max_redirects = 10;

// The libcurl functions in use, and the library's name (its interface version is 4).
#define MIREVOX_CURL_FUNCTIONS(F)                                                                     \
    F(curl_global_init) F(curl_easy_init) F(curl_easy_cleanup) F(curl_easy_reset)                     \
    F(curl_easy_setopt) F(curl_easy_getinfo) F(curl_easy_strerror) F(curl_free) F(curl_multi_init)    \
    F(curl_multi_add_handle) F(curl_multi_remove_handle) F(curl_multi_perform) F(curl_multi_poll)     \
    F(curl_multi_info_read) F(curl_multi_wakeup) F(curl_slist_append) F(curl_slist_free_all)          \
    F(curl_url) F(curl_url_cleanup) F(curl_url_get) F(curl_url_set)
constexpr const char* CURL_LIBRARY = "libcurl.so.4";

// libcurl, with the libraries it brings (TLS, compression, name lookup, directory and Kerberos
// support: some two dozen), is loaded when the first request is made rather than when the program
// starts, which keeps them out of the way of the first frame. The table holds the functions this
// file calls, with their own types; one that cannot be found stops the program as a missing
// library would have at start.
struct CurlLibrary {
// Each member is a pointer with the exact type of the libcurl function of the same name, so calls
// through the table are type-checked against curl.h.
#define MIREVOX_CURL_FUNCTION(name) decltype(&::name) name = nullptr;
    MIREVOX_CURL_FUNCTIONS(MIREVOX_CURL_FUNCTION)
#undef MIREVOX_CURL_FUNCTION
};

// It prints dlerror's text when there is some, otherwise a fixed phrase, and then aborts.
[[noreturn]] void missing_curl(const char* what) {
    std::fprintf(stderr, "mirevox: %s: %s\n", CURL_LIBRARY, what != nullptr ? what : "cannot be loaded");
    std::abort();
}

const CurlLibrary& curl() {
    // The lambda runs once, on the first call. RTLD_NOW resolves every symbol at load time, so a
    // broken library stops the program here rather than part-way through a transfer.
    static const CurlLibrary* const library = [] {
        void* handle = dlopen(CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) missing_curl(dlerror());
        auto* l = new CurlLibrary();  // never unloaded: transfers run until the process ends
#define MIREVOX_CURL_FUNCTION(name)                                              \
    l->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));        \
    if (l->name == nullptr) missing_curl("no " #name);
        MIREVOX_CURL_FUNCTIONS(MIREVOX_CURL_FUNCTION)
#undef MIREVOX_CURL_FUNCTION
        return l;
    }();
    return *library;
}

// Compares ASCII letters without regard to case, as header names need. The four-iterator
// std::equal also compares lengths, so strings of different lengths are unequal.
bool same_letters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Why a request cannot be sent as it stands, or nothing when it can.
std::optional<std::string> request_fault(const HttpRequest& request) {
    // An empty method, or one with a space or control byte, is refused before curl sees it.
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(), is_token_char))
        return "invalid request method";
    for (const auto& h : request.headers) {
        if (h.name.empty() || !std::all_of(h.name.begin(), h.name.end(), is_token_char))
            return "invalid header name";
        // A CR, LF or NUL would end or split the header line. The three-byte view is needed so
        // that the NUL is part of the set searched for.
        if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return "invalid header value";
    }
    return std::nullopt;
}

struct Url {
    std::string scheme, host, port;
};

// Scheme, host and port of an absolute http(s) URL; none when it is not one.
std::optional<Url> parse_url(const std::string& text) {
    CURLU* u = curl().curl_url();
    if (!u) return std::nullopt;
    std::optional<Url> out;
    if (curl().curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (curl().curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl().curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl().curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            Url url{scheme, host, port};
            // The host is lower-cased so that origin comparisons ignore case.
            std::transform(url.host.begin(), url.host.end(), url.host.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
            if (url.scheme == "http" || url.scheme == "https") out = std::move(url);
        }
        curl().curl_free(scheme);
        curl().curl_free(host);
        curl().curl_free(port);
    }
    curl().curl_url_cleanup(u);
    return out;
}

// Returns the value of the first variable that is set and not empty. When none is, it returns an
// empty string, which start_hop passes to curl as "no proxy".
std::string env_first(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

// One request from submission to its reply, redirects included. Touched only by the transfer
// thread, except `abandoned`.
struct Transfer {
    HttpRequest request;  // of the current hop
    Url origin;           // of the current hop
    // A copy of the client that submitted the request; start_hop takes the user agent from it.
    HttpClient settings;
    // Fixed once at submission. Every hop is given only the time left, so all redirects share one
    // timeout.
    Clock::time_point deadline;
    int redirects = 0;
    OneshotSender<Result<HttpResponse>> reply;
    // The only member another thread writes: abandon sets it and the engine loop reads it.
    std::atomic<bool> abandoned{false};

    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    // curl writes its detail text here. The buffer is cleared at each hop so that old text is not
    // reported.
    char error[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    // Set when the blank line ending the final head arrives. A transfer that ends without it is
    // reported as a failure, not as a reply.
    bool head_done = false;
    bool too_large = false;

    ~Transfer() {
        if (easy) curl().curl_easy_cleanup(easy);
        curl().curl_slist_free_all(header_list);
    }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Once the body would pass HTTP_BODY_LIMIT, the chunk is refused. Returning fewer bytes than
    // were given makes curl end the transfer with a write error, and finish then marks the reply
    // body_too_large.
    if (t->response.body.size() + size * count > HTTP_BODY_LIMIT) {
        t->too_large = true;
        return 0;  // curl stops the transfer
    }
    t->response.body.append(data, size * count);
    return size * count;
}

// Keeps the head of the last reply only: a status line starts a new head (interim replies,
// redirects and proxy answers come before the final one).
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        t->response.headers.clear();
        // The body is dropped as well, so bytes from an interim or proxy reply are not joined to
        // those of the final one.
        t->response.body.clear();
        t->head_done = false;
    } else if (line.empty()) {
        // The blank line that follows the header lines.
        t->head_done = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        t->response.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    return size * count;
}

// Every connection curl opens is kept from the programs this process starts.
int on_socket(void*, curl_socket_t socket, curlsocktype) {
    platform::keep_from_children(static_cast<std::intptr_t>(socket));
    return CURL_SOCKOPT_OK;
}

// curl's generic text for the code, followed by the error buffer's detail when the buffer holds
// any.
std::string describe(CURLcode code, const char* detail) {
    std::string text = curl().curl_easy_strerror(code);
    if (detail && *detail) text += std::string(": ") + detail;
    return text;
}

class Engine {
public:
    // Throws if curl cannot be set up. The detached thread uses this object for the life of the
    // process, which engine() allows by never destroying it.
    Engine() {
        if (curl().curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("http client");
        multi_ = curl().curl_multi_init();
        if (!multi_) throw std::runtime_error("http client");
        std::thread(&Engine::run, this).detach();
    }

    // Callable from any thread. The mutex guards only inbox_, and curl_multi_wakeup makes a
    // sleeping curl_multi_poll return at once, so the transfer starts without waiting for a timer.
    void submit(std::shared_ptr<Transfer> t) {
        {
            std::lock_guard lock(mutex_);
            inbox_.push_back(std::move(t));
        }
        curl().curl_multi_wakeup(multi_);
    }

    // This only flags the transfer. The engine thread removes it on its next pass and sends no
    // reply for it.
    void abandon(const std::shared_ptr<Transfer>& t) {
        t->abandoned = true;
        curl().curl_multi_wakeup(multi_);
    }

private:
    // A transfer's own time limits are curl's timers, which end the wait early; the second between
    // looks is only a backstop while transfers run. With none running there is nothing to look at
    // until a request or an abandon wakes the thread, so it sleeps until then: the process's
    // whole life, a live meeting included, without a wake-up a second for nothing.
    static constexpr int kBusyWaitMs = 1000;
    static constexpr int kIdleWaitMs = std::numeric_limits<int>::max();

    void run() {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "http-client");  // not the name of the thread that started it
#endif
        for (;;) {
            // The inbox is taken in one swap, so the lock is held only briefly and never across
            // curl calls.
            std::vector<std::shared_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex_);
                fresh.swap(inbox_);
            }
            for (auto& t : fresh) start_hop(std::move(t));
            for (auto it = active_.begin(); it != active_.end();) {
                // The next iterator is saved first because stop erases the current entry.
                auto next = std::next(it);
                if (it->second->abandoned) stop(it->first);
                it = next;
            }
            int running = 0;
            curl().curl_multi_perform(multi_, &running);
            while (CURLMsg* msg = curl().curl_multi_info_read(multi_, &running)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                CURLcode code = msg->data.result;
                // Each finished transfer leaves the multi handle before finish runs, so a redirect
                // can add the same easy handle again with new options.
                auto t = stop(easy);
                if (t) finish(std::move(t), code);
            }
            // Returns early on socket activity, on a curl timer, or when submit or abandon calls
            // wakeup.
            curl().curl_multi_poll(multi_, nullptr, 0, active_.empty() ? kIdleWaitMs : kBusyWaitMs, nullptr);
        }
    }

    // Removes a transfer from both active_ and the multi handle and hands back ownership. It
    // returns null for a handle not in active_, for example one that was already stopped.
    std::shared_ptr<Transfer> stop(CURL* easy) {
        auto it = active_.find(easy);
        if (it == active_.end()) return nullptr;
        auto t = std::move(it->second);
        active_.erase(it);
        curl().curl_multi_remove_handle(multi_, easy);
        return t;
    }

    void fail(const std::shared_ptr<Transfer>& t, std::string message) { t->reply.send(mirevox::fail(std::move(message))); }

    void start_hop(std::shared_ptr<Transfer> t) {
        // Uses the time left until the single deadline. A redirect hop that starts after the
        // deadline has passed fails as a time-out without connecting anywhere.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t->deadline - Clock::now());
        if (left.count() <= 0) return fail(t, describe(CURLE_OPERATION_TIMEDOUT, nullptr));
        if (!t->easy && !(t->easy = curl().curl_easy_init())) return fail(t, "http client");
        CURL* e = t->easy;
        // The easy handle is reused across hops, so every option and all per-hop state are reset
        // before the new setup.
        curl().curl_easy_reset(e);
        curl().curl_slist_free_all(t->header_list);
        t->header_list = nullptr;
        t->response = HttpResponse{};
        t->head_done = false;
        t->too_large = false;
        t->error[0] = '\0';

        const auto& rq = t->request;
        bool has_type = false;
        for (const auto& h : rq.headers) {
            // Records whether the caller gave a Content-Type header, in any letter case.
            has_type = has_type || same_letters(h.name, "Content-Type");
            t->header_list = curl().curl_slist_append(t->header_list, (h.name + ": " + h.value).c_str());
        }
        // No header of curl's own choosing beyond the usual ones.
        if (!has_type) t->header_list = curl().curl_slist_append(t->header_list, "Content-Type:");
        t->header_list = curl().curl_slist_append(t->header_list, "Expect:");

        // Read for every hop. CURL_BLOB_COPY makes curl keep its own copy, so roots and ca may go
        // out of scope when this function returns.
        const std::string roots = platform::trusted_roots_pem();
        curl_blob ca{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        // The scheme's own variable is tried first, in upper and then lower case, and ALL_PROXY
        // after it. An empty result means no proxy.
        const std::string proxy = t->origin.scheme == "https"
                                      ? env_first({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
                                      : env_first({"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
        const std::string no_proxy = env_first({"NO_PROXY", "no_proxy"});

        // Each setopt runs only if every earlier one succeeded. The first failure ends the request
        // with the generic "http client" message.
        bool ok = curl().curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
        // Redirects are not left to curl. finish and follow handle them, so that credentials and
        // bodies can be checked at every hop.
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
        // Each hop opens a new connection and keeps none afterwards.
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK;
        // The time left, not the client's full timeout.
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_USERAGENT, t->settings.user_agent.c_str()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
        // TLS 1.2 is the lowest version accepted.
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &ca) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_PROXY_CAINFO_BLOB, &ca) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.empty() ? nullptr : no_proxy.c_str()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get()) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error) == CURLE_OK;
        ok = ok && curl().curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, on_socket) == CURLE_OK;
        // Only a GET without a body is sent as a plain GET. Every other request sends its body, or
        // an empty one when there is none, and CUSTOMREQUEST replaces the POST verb for any other
        // method.
        if (rq.method == "GET" && !rq.body) {
            ok = ok && curl().curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        } else {
            const std::string& body = rq.body ? *rq.body : std::string();
            // The size is set before COPYPOSTFIELDS, so curl copies exactly that many bytes,
            // including any NULs.
            ok = ok && curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK;
            ok = ok && curl().curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
            if (rq.method != "POST") ok = ok && curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, rq.method.c_str()) == CURLE_OK;
        }
        if (!ok) return fail(t, "http client");
        if (curl().curl_multi_add_handle(multi_, e) != CURLM_OK) return fail(t, "http client");
        // Ownership moves into active_, keyed by the easy handle, until stop takes it out.
        active_.emplace(e, std::move(t));
    }

    void finish(std::shared_ptr<Transfer> t, CURLcode code) {
        long status = 0;
        curl().curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        curl().curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
        // A redirect needs a complete head, a Location that curl has resolved, and one of the five
        // listed statuses. A 300 or 305 with a Location goes back as an ordinary reply.
        const bool redirect = t->head_done && location && *location &&
                              (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (redirect) return follow(std::move(t), status, location);
        // With no complete head or no status, nothing usable arrived, so the request fails with
        // curl's error.
        if (!t->head_done || status == 0) return fail(t, describe(code, t->error));
        HttpResponse response = std::move(t->response);
        response.status = static_cast<int>(status);
        // Once a head has arrived, the reply is sent even if its body failed. body_error then
        // makes read_json refuse the body.
        if (t->too_large) {
            response.body_error = "reply body larger than " + std::to_string(HTTP_BODY_LIMIT) + " bytes";
            response.body_too_large = true;
        } else if (code != CURLE_OK) {
            response.body_error = describe(code, t->error);
        }
        t->reply.send(std::move(response));
    }

    void follow(std::shared_ptr<Transfer> t, long status, const std::string& location) {
        // redirects starts at 0, so hops after redirects 1 to 10 are followed and the eleventh
        // redirect fails.
        if (++t->redirects > max_redirects) return fail(t, "too many redirects");
        auto target = parse_url(location);
        if (!target) return fail(t, "redirect to an unusable address");
        // A request that started on https may only be redirected to https.
        if (t->origin.scheme == "https" && target->scheme != "https") return fail(t, "redirect from https to http refused");
        auto& rq = t->request;
        // A 303 always turns the request into a bodiless GET, and so does a 301 or 302 after a
        // POST. A 307 or 308 keeps both the method and the body.
        const bool keeps_body = !(status == 303 || ((status == 301 || status == 302) && rq.method == "POST"));
        // Any change of scheme, host or port counts as another origin.
        if (target->scheme != t->origin.scheme || target->host != t->origin.host || target->port != t->origin.port) {
            // The body (a password, say) is for the origin it was given to, like the credentials.
            if (keeps_body && rq.body) return fail(t, "redirect of a request body to another origin refused");
            // The credential and tenant headers are dropped before the request leaves its origin.
            std::erase_if(rq.headers, [](const HttpHeader& h) {
                return same_letters(h.name, "Authorization") || same_letters(h.name, "X-Tenant-Id");
            });
        }
        if (!keeps_body) {
            rq.method = "GET";
            rq.body.reset();
            std::erase_if(rq.headers, [](const HttpHeader& h) {
                return same_letters(h.name, "Content-Type") || same_letters(h.name, "Content-Length");
            });
        }
        rq.url = location;
        // The new origin is what the next redirect is checked against.
        t->origin = *target;
        start_hop(std::move(t));
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    // Guarded by mutex_. submit fills it from any thread, and run drains it.
    std::vector<std::shared_ptr<Transfer>> inbox_;
    // Only the engine thread touches it. Each entry keeps its Transfer alive while curl holds its
    // raw pointer as WRITEDATA and HEADERDATA.
    std::map<CURL*, std::shared_ptr<Transfer>> active_;
};

Engine& engine() {
    // Built on first use, never torn down: its thread serves the whole process.
    static Engine* const instance = new Engine();
    return *instance;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_letters(h.name, name)) return h.value;
    return std::nullopt;
}

// Forces the engine, and with it libcurl, to load here. It then returns a client with the timeout
// and user agent in force at the time of the call.
HttpClient http_client() {
    (void)engine();
    return HttpClient{std::chrono::duration_cast<std::chrono::milliseconds>(timings().http_timeout), std::string(USER_AGENT)};
}

Task<Result<HttpResponse>> HttpClient::send(HttpRequest request) const {
    // Checked before any Transfer exists, so a malformed request fails without reaching the engine
    // thread.
    if (auto fault = request_fault(request)) co_return fail(*fault);
    auto origin = parse_url(request.url);
    if (!origin) co_return fail("invalid request address");

    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->origin = std::move(*origin);
    transfer->settings = *this;
    // This deadline covers every hop of the request.
    transfer->deadline = Clock::now() + timeout;
    auto [reply_tx, reply_rx] = make_oneshot<Result<HttpResponse>>();
    transfer->reply = std::move(reply_tx);

    // A task that stops waiting (aborted, or another branch won) takes its transfer down too.
    struct Abandon {
        std::shared_ptr<Transfer> transfer;
        ~Abandon() {
            if (transfer) engine().abandon(transfer);
        }
    } abandon{transfer};
    engine().submit(transfer);
    auto reply = co_await reply_rx.receive();
    abandon.transfer.reset();
    // A receive that yields no value becomes the generic "http client" failure.
    if (!reply) co_return fail("http client");
    co_return std::move(*reply);
}

HttpRequest json_request(std::string method, std::string url, const json::Value& body) {
    // The body is serialised once, here. Because it carries a Content-Type header, start_hop does
    // not blank that header.
    return HttpRequest{std::move(method), std::move(url), {{"Content-Type", "application/json"}}, json::write(body)};
}

Result<json::Value> read_json(const HttpResponse& response) {
    // A body that was cut short or was too large is never parsed, so partial JSON is never
    // returned as a value.
    if (response.body_error) return fail("error reading response body: " + *response.body_error);
    auto value = json::parse(response.body);
    if (!value) return fail("error decoding response body: " + value.error());
    return value;
}

}  // namespace mirevox
