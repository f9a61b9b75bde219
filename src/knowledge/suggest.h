// Answer suggestions, their debounce and the talk summary: everything of these requests that does
// not touch the network, the clock or the UI. The tasks feed these functions with their snapshot
// of the shared state and with the reply, and post what they return.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/knowledge/scoring.h"
#include "src/records/json.h"
#include "src/records/suggestion.h"
#include "src/records/transcript_line.h"
#include "src/records/ui_rows.h"

namespace mirevox {

inline constexpr std::string_view SUGGEST_PATH = "/api/mirevox/suggest";
inline constexpr std::string_view SUMMARY_PATH = "/api/mirevox/summary";

inline constexpr std::string_view kSuggestBusy = "답변을 고르는 중…";
inline constexpr std::string_view kSuggestNotesUsed = "참고한 노트: ";
inline constexpr std::string_view kSuggestWithoutNotes = "노트 없이 대화만 보고 골랐어요.";
inline constexpr std::string_view kSuggestUnreachable = "답변 제안 서버에 연결하지 못했습니다.";
inline constexpr std::string_view kSuggestTooMany = "잠시 뒤 다시 눌러 주세요.";
inline constexpr std::string_view kSuggestFailed = "답변 제안을 받지 못했습니다.";
inline constexpr std::string_view kSuggestTooLarge = "답변 제안 서버의 응답이 너무 커서 읽지 못했습니다.";

inline constexpr std::size_t kSuggestSentLines = 12;
inline constexpr std::size_t kSuggestScoredLines = 6;

// A reply of the web API as the tasks hand it over; no value at all means that no reply came
// (no connection, time-out). `complete` is false when the body could not be read in full;
// `too_large` besides when that was because it was refused for its size.
struct WebReply {
    int status = 0;
    std::string body;
    bool complete = true;
    bool too_large = false;
};

// The event of the session that a request is about.
struct EventRef {
    std::string event_id;
    std::string operator_code;
};

// --- Answer suggestions ---

// The final lines of the transcript: the user's own as "me"; the other party's as "them" with the
// spoken words as text and, when there is a translation, the translation as ko.
std::vector<SuggestLine> suggest_lines(const std::vector<TranscriptLine>& transcript);

// The last n lines as scoring texts, oldest first: text, a blank, ko (or nothing).
std::vector<std::string> recent_lines(const std::vector<SuggestLine>& lines, std::size_t n);

std::vector<SuggestionRow> suggestion_rows(const std::vector<Suggestion>& suggestions);

struct SuggestRequest {
    std::optional<std::string> ask;
    EventRef event;
    std::vector<SuggestLine> lines;  // all final lines; the body carries the last twelve
    std::vector<NoteContext> notes;  // best first
    std::string their_lang;
};

// One run up to the request: its lines, and the notes chosen for the last six lines and the
// question (the newest text). `index` may be null: no notes folder is loaded.
SuggestRequest prepare_suggest_request(std::optional<std::string> question, EventRef event,
                                       const std::vector<TranscriptLine>& transcript, const NoteIndex* index,
                                       std::string their_lang);

// The JSON body; its object members are written in byte order of their keys.
json::Value suggest_request_body(const SuggestRequest& request);

// "참고한 노트: " and the titles of the sent notes, or the text for a run without notes.
std::string suggestion_footer(const std::vector<NoteContext>& sent);

// What a reply shows: rows (an empty list clears the cards) and the footer, or, without rows,
// only a status text that leaves the cards as they are.
struct SuggestOutcome {
    std::optional<std::vector<SuggestionRow>> rows;
    std::string status;
    bool operator==(const SuggestOutcome&) const = default;
};
SuggestOutcome read_suggest_reply(const std::optional<WebReply>& reply, const std::vector<NoteContext>& sent);

// --- Suggestion debounce ---

using SteadyTime = std::chrono::steady_clock::time_point;

// After a batch of recognised lines: start a debounce only in a meeting with a notes folder, when
// the last completed line of the other party is at most `freshness` old (a time ahead of now
// counts as zero).
bool debounce_should_start(bool is_talk, bool has_note_index, std::optional<SteadyTime> last_change, SteadyTime now,
                           std::chrono::nanoseconds freshness = std::chrono::milliseconds(200));

// When the debounce wakes: ask only when no newer completed line came, i.e. the last one is at
// least `quiet` old and not ahead of now.
bool debounce_should_request(std::optional<SteadyTime> last_change, SteadyTime now,
                             std::chrono::nanoseconds quiet = std::chrono::milliseconds(1200));

// --- Summary of a talk ---

// The final lines as {text, translation, who}; text is always the speaker's own words.
json::Value summary_lines(const std::vector<TranscriptLine>& transcript);

// The request body, or nothing when no summary is asked for: not a talk, no event, or not both
// sides with a final line.
std::optional<json::Value> summary_request_body(bool is_talk, const std::optional<EventRef>& event,
                                                const std::vector<TranscriptLine>& transcript,
                                                const std::string& my_lang, const std::string& their_lang);

// The points of each side joined with "\n· " (mine, theirs), or nothing when the reply does not
// carry a readable summary. Nothing of a failure is shown.
std::optional<std::pair<std::string, std::string>> read_summary_reply(const std::optional<WebReply>& reply);

}  // namespace mirevox
