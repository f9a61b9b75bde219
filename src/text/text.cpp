#include "src/text/text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirevox::text {
namespace {

// One decoded step of UTF-8: the scalar (negative for an ill-formed sequence) and its length.
struct Step {
    UChar32 c;
    std::size_t len;
};

Step next_at(std::string_view s, std::size_t i) {
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    return {c, static_cast<std::size_t>(pos) - i};
}

bool all_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

void lower_valid(std::string_view s, std::string& out) {
    if (all_ascii(s)) {
        const std::size_t at = out.size();
        out.append(s);
        for (std::size_t i = at; i < out.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        return;
    }
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
    UErrorCode ec = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, ec);
    if (U_FAILURE(ec)) out.append(s);  // cannot happen for valid input; keep the text rather than lose it
}

}  // namespace

bool is_white_space(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        Step st = next_at(s, i);
        if (st.c < 0 || !u_isUWhiteSpace(st.c)) break;
        i += st.len;
    }
    return s.substr(i);
}

// From the end backwards, so that the cost follows the white space removed, not the text. A
// scalar starts at a byte that is not a continuation byte (ill-formed sequences never swallow
// one), so stepping back to the nearest such byte finds the scalar a forward walk would decode.
std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const Step st = next_at(s, start);
        if (st.c < 0 || start + st.len != end || !u_isUWhiteSpace(st.c)) break;
        end = start;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string to_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Lower-case each well-formed run; ill-formed bytes are copied unchanged between runs.
    std::size_t run = 0, i = 0;
    while (i < s.size()) {
        Step st = next_at(s, i);
        if (st.c < 0) {
            lower_valid(s.substr(run, i - run), out);
            out.append(s.substr(i, st.len));
            run = i + st.len;
        }
        i += st.len;
    }
    lower_valid(s.substr(run), out);
    return out;
}

bool lowers_as_ascii(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        Step st = next_at(s, i);
        i += st.len;
        if (st.c < 0 || (st.c >= 0xAC00 && st.c <= 0xD7A3)) continue;  // kept bytes; Hangul syllables have no case
        // Full lower-casing differs from the simple one only for U+0130 in the root locale (and for
        // the final sigma, which is upper-case anyway).
        if (st.c == 0x130 || u_tolower(st.c) != st.c) return false;
    }
    return true;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        Step st = next_at(s, i);
        if (st.c < 0) return false;  // U8_NEXT rejects overlong forms, surrogates and > U+10FFFF
        i += st.len;
    }
    return true;
}

std::string make_valid_utf8(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        Step st = next_at(s, i);
        if (st.c < 0)
            out.append("\xEF\xBF\xBD");
        else
            out.append(s.substr(i, st.len));
        i += st.len;
    }
    return out;
}

std::size_t scalar_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) i += next_at(s, i).len;
    return n;
}

std::size_t utf16_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        Step st = next_at(s, i);
        n += st.c > 0xFFFF ? 2 : 1;
        i += st.len;
    }
    return n;
}

std::string_view take_scalars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i += next_at(s, i).len;
    return s.substr(0, i);
}

std::string_view take_utf16(std::string_view s, std::size_t n) {
    std::size_t i = 0, units = 0;
    while (i < s.size()) {
        Step st = next_at(s, i);
        std::size_t u = st.c > 0xFFFF ? 2 : 1;
        if (units + u > n) break;
        units += u;
        i += st.len;
    }
    return s.substr(0, i);
}

}  // namespace mirevox::text
