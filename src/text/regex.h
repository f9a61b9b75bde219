// A compiled regular expression (PCRE2 with UTF and Unicode properties; "$" means the end of the
// text). Compiled once and then shared read-only between threads. A subject that the engine cannot
// match (for example invalid UTF-8) counts as no match; nothing throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace mirevox::text {

class Regex {
public:
    // A pattern that does not compile is a programming error: the program stops with a message.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the pattern is found anywhere in the subject.
    bool search(std::string_view subject) const;

    // The first match that starts at or after `offset`, as byte offsets [begin, end).
    std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view subject, std::size_t offset = 0) const;

    // As `find`, for a subject the caller has already checked to be valid UTF-8 and an offset at a
    // scalar boundary: the engine skips its own check, so walking all matches stays linear.
    std::optional<std::pair<std::size_t, std::size_t>> find_in_valid(std::string_view subject,
                                                                     std::size_t offset = 0) const;

private:
    std::optional<std::pair<std::size_t, std::size_t>> match(std::string_view subject, std::size_t offset,
                                                             unsigned options) const;

    void* code_ = nullptr;  // pcre2_code_8
};

}  // namespace mirevox::text
