#define PCRE2_CODE_UNIT_WIDTH 8
#include "src/text/regex.h"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace mirevox::text {
namespace {

// Match data is per thread so that one compiled pattern serves every thread without locking.
// One pair is enough: only the whole match is reported.
struct ThreadMatchData {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    ~ThreadMatchData() { pcre2_match_data_free(data); }
};

pcre2_match_data* thread_match_data() {
    thread_local ThreadMatchData md;
    return md.data;
}

}  // namespace

Regex::Regex(std::string_view pattern) {
    int err = 0;
    PCRE2_SIZE at = 0;
    auto* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &err, &at, nullptr);
    if (!code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        std::fprintf(stderr, "regex does not compile at %zu: %s: %.*s\n", static_cast<std::size_t>(at),
                     reinterpret_cast<const char*>(msg), static_cast<int>(pattern.size()), pattern.data());
        std::abort();
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // when JIT is unavailable the interpreter serves
    code_ = code;
}

Regex::~Regex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

bool Regex::search(std::string_view subject) const { return find(subject).has_value(); }

std::optional<std::pair<std::size_t, std::size_t>> Regex::find(std::string_view subject, std::size_t offset) const {
    return match(subject, offset, 0);
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find_in_valid(std::string_view subject,
                                                                        std::size_t offset) const {
    return match(subject, offset, PCRE2_NO_UTF_CHECK);
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::match(std::string_view subject, std::size_t offset,
                                                                unsigned options) const {
    if (offset > subject.size()) return std::nullopt;
    pcre2_match_data* md = thread_match_data();
    // An empty subject may have a null data pointer; PCRE2 wants a valid one.
    PCRE2_SPTR data = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : "");
    int rc = pcre2_match(static_cast<const pcre2_code*>(code_), data, subject.size(), offset, options, md, nullptr);
    if (rc < 0) return std::nullopt;  // no match, or a match error, which counts as none
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    return std::pair<std::size_t, std::size_t>{ov[0], ov[1]};
}

}  // namespace mirevox::text
