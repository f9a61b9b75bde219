/*
 * Looks codes up in the LANGUAGES table by a linear scan and builds the picker rows from it:
 * next_language_row walks a cursor over the table one row at a time, and language_rows drains that
 * cursor into a vector.
 */
#include "src/state/languages.h"

namespace mirevox {

std::string language_name(std::string_view code) {
    for (const Language& l : LANGUAGES) {
        if (l.code == code) return std::string(l.name);
    }
    return std::string(code);
}

std::string service_language(std::string_view code) {
    for (const Language& l : LANGUAGES) {
        if (l.code == code) return std::string(l.service_code);
    }
    return std::string(code);
}

// The user's code is mapped to its service code first, so "fil" is compared with "tl"; a line with
// no language never matches.
bool is_mine(const std::optional<std::string>& language, std::string_view my_lang) {
    return language && *language == service_language(my_lang);
}

std::optional<LanguageOption> next_language_row(LanguageCursor& cursor, bool keep) {
    // Each pass takes one row off before deciding on it, so a skipped "zh-tw" still advances the
    // cursor, and the loop ends only when the span is empty.
    while (!cursor.empty()) {
        const Language& l = cursor.front();
        cursor = cursor.subspan(1);
        if (!keep && l.code == "zh-tw") continue;
        return LanguageOption{std::string(l.code), std::string(l.name),
                              l.native_name == l.name ? std::string() : std::string(l.native_name)};
    }
    return std::nullopt;
}

std::vector<LanguageOption> language_rows(LanguageCursor cursor, bool keep) {
    std::vector<LanguageOption> rows;
    rows.reserve(4);
    while (auto row = next_language_row(cursor, keep)) rows.push_back(std::move(*row));
    return rows;
}

// Passing false drops "zh-tw", so the 31 table rows give 30 options.
std::vector<LanguageOption> language_options() { return language_rows(LANGUAGES, false); }

}  // namespace mirevox
