// The rows that the logic builds and the UI shows. Plain data: the logic fills them on any
// thread, the window's list models carry them whole.
#pragma once

#include <string>

#include "src/records/transcript_line.h"

namespace mirevox {

struct SuggestionRow {
    std::string text;
    std::string meaning;
    std::string sources;
    bool operator==(const SuggestionRow&) const = default;
};

struct HistoryRow {
    std::string id;
    std::string subtitle;
    std::string title;
    std::string last_used;
    bool is_talk = false;
    bool operator==(const HistoryRow&) const = default;
};

struct NoteHit {
    std::string title;
    std::string kind;
    std::string snippet;
    bool operator==(const NoteHit&) const = default;
};

struct LanguageOption {
    std::string code;
    std::string name;
    std::string native_name;  // empty when it equals the Korean name
    bool operator==(const LanguageOption&) const = default;
};

}  // namespace mirevox
