/*
 * Turns the raw bytes of one request to the loopback sign-in server into parameters and a reply
 * page. answer_callback_request cuts the head at the first blank line, takes the request line's
 * target and parses its query, then parses the body up to the capped Content-Length, letting body
 * keys override query keys. It passes the result to choose_callback_reply, which checks the path,
 * then checks the state with a comparison whose time does not depend on where the values differ,
 * and picks a status and text. callback_reply_bytes renders that as a complete HTTP/1.1 response
 * that closes the connection. Decoded head, body and values all go through make_valid_utf8.
 */
#include "src/login/callback_request.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "src/text/text.h"

namespace mirevox {

namespace {

// Returns -1 for a non-hex byte; callers test for >= 0 before using the value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    // Passing both ranges makes strings of different lengths unequal; only A to Z are folded, and
    // every other byte must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Lines split at each line feed, one trailing carriage return removed from each.
std::vector<std::string_view> head_lines(std::string_view head) {
    std::vector<std::string_view> lines;
    // An empty head yields no lines, so request_target returns none for it.
    if (head.empty()) return lines;
    // The <= keeps the text after the last line feed, even when it is empty: "a\r\nb\n" gives "a",
    // "b", "".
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
    // The lead byte gives the length: below 0x80 it is 1, below 0xE0 it is 2, below 0xF0 it is 3,
    // and anything else is 4.
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The lead byte's mask is 0x7F >> length, so two bytes keep 5 bits; for "é" (C3 A9), 0xC3 &
    // 0x1F = 0x03 and (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    // The bounds test stops a sequence cut off at the end from reading past the view.
    for (std::size_t k = 1; k < length && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    return c;
}

// The second token of the request line (tokens separated by runs of Unicode white space).
std::optional<std::string> request_target(std::string_view head) {
    const auto lines = head_lines(head);
    if (lines.empty()) return std::nullopt;
    std::string_view rest = lines.front();
    // Token 0 is the method and token 1 the target: "GET /callback?state=ab HTTP/1.1" gives
    // "/callback?state=ab"; a request line with one token gives none.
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

}  // namespace

// A state shorter than 12 characters is used whole.
std::string login_window_title(std::string_view state) { return "mirevox-login-" + std::string(state.substr(0, 12)); }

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
    // The <= yields a piece after a trailing "&" too; "a=1&b&a=2" gives a="2" and b="", and an
    // empty text gives one empty key with an empty value.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        // Without "=", substr(0, npos) makes the whole piece the key.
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
        // One leading "+" is accepted; a value that from_chars cannot fit in 64 bits is skipped,
        // and the next matching line is tried.
        if (!value.empty() && value.front() == '+') value.remove_prefix(1);
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::uint64_t n = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc()) continue;
        // "Content-Length: 99999999" yields 65536, so the body read never exceeds
        // CALLBACK_BODY_LIMIT.
        return std::min<std::uint64_t>(n, CALLBACK_BODY_LIMIT);
    }
    return 0;
}

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Every byte's XOR is OR-ed in and the total is tested once at the end, so the loop always
    // runs the full length; only a length mismatch returns early.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

CallbackReply choose_callback_reply(std::string_view target, const QueryMap& params, std::string_view expected_state) {
    // The path alone, matched whole: "/callback/x" or "/callbackX/../x" is another path.
    if (target.substr(0, target.find('?')) != "/callback") return {"404 Not Found", "mirevox", ""};
    auto state = params.find("state");
    // A missing state and a wrong state both get 409, with the plain title the window closer does
    // not look for.
    if (state == params.end() || !same_secret(state->second, expected_state))
        return {"409 Conflict", "mirevox",
                "이 로그인 창은 지난 시도예요. 앱에서 가장 최근에 연 창으로 로그인해 주세요."};
    // Any "error" key, even one with an empty value, gives the cancel text; it still carries the
    // login title so the window can be found and closed.
    if (params.count("error")) return {"200 OK", login_window_title(expected_state), "로그인을 취소했어요. 앱으로 돌아가 주세요."};
    return {"200 OK", login_window_title(expected_state), "로그인됐어요. 미레복스 앱으로 돌아갔어요."};
}

std::string callback_reply_bytes(const CallbackReply& reply) {
    // The page closes its own tab 300 ms after loading.
    const std::string page =
        "<!doctype html><meta charset=utf-8><title>" + reply.title +
        "</title><body style=\"font-family:-apple-system,'Segoe UI',sans-serif;padding:48px;background:#f5f6f8;"
        "color:#191f28\"><h2>" +
        reply.heading +
        "</h2><p style=\"color:#6b7684\">이 탭은 닫으셔도 돼요.</p><script>setTimeout(function(){window.close()},300)"
        "</script></body>";
    // Content-Length counts the page's bytes, and Connection: close ends the exchange after this
    // one reply.
    return "HTTP/1.1 " + reply.status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page;
}

std::optional<CallbackRequest> answer_callback_request(std::string_view received, std::string_view expected_state) {
    const std::size_t head_end = received.find("\r\n\r\n");
    // A request with no blank line, or with one beyond the head limit, gets no reply at all.
    if (head_end == std::string_view::npos || head_end > CALLBACK_HEAD_LIMIT) return std::nullopt;
    const std::string head = text::make_valid_utf8(received.substr(0, head_end));
    const auto target = request_target(head);
    if (!target) return std::nullopt;
    CallbackRequest request;
    if (auto q = target->find('?'); q != std::string::npos) request.params = parse_query(std::string_view(*target).substr(q + 1));
    // The body starts after the four-byte separator; substr clamps, so a Content-Length of 100
    // with 40 bytes received reads those 40.
    const std::string body = text::make_valid_utf8(received.substr(head_end + 4, content_length(head)));
    // Body parameters replace query parameters with the same key.
    for (auto& [key, value] : parse_query(body)) request.params[key] = std::move(value);
    request.reply = choose_callback_reply(*target, request.params, expected_state);
    return request;
}

}  // namespace mirevox
