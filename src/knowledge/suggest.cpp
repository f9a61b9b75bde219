/*
 * Builds the request bodies for answer suggestions and summaries from a transcript, and reads
 * their replies. Only final transcript lines take part. prepare_suggest_request turns those lines
 * into suggest lines, scores notes against the most recent of them plus any question, and keeps
 * the chosen note contexts. suggest_request_body sends the last lines with those contexts, and
 * read_suggest_reply needs the same contexts again to write the footer. The debounce helpers
 * decide, from the time of the last change, whether a request should start or be sent now.
 */
#include "src/knowledge/suggest.h"

namespace mirevox {
namespace {

// Any status from 200 to 299 counts as success.
bool success(const WebReply& reply) { return reply.status >= 200 && reply.status <= 299; }

// The body of a successful reply as JSON, or nothing.
std::optional<json::Value> success_body(const WebReply& reply) {
    // A 2xx reply that did not arrive complete is treated like a failure and yields no body.
    if (!success(reply) || !reply.complete) return std::nullopt;
    // A repeated member spoils only the record that reads it, not the whole reply.
    auto parsed = json::parse(reply.body, {.repeated_member_unreadable = true});
    if (!parsed) return std::nullopt;
    return std::move(parsed.value());
}

}  // namespace

std::vector<SuggestLine> suggest_lines(const std::vector<TranscriptLine>& transcript) {
    std::vector<SuggestLine> lines;
    for (const auto& line : transcript) {
        if (!line.final) continue;
        // My lines carry no translation. Their lines carry one only when it is non-empty.
        if (line.mine)
            lines.push_back({"me", line.text, std::nullopt});
        else if (!line.translation.empty())
            lines.push_back({"them", line.text, line.translation});
        else
            lines.push_back({"them", line.text, std::nullopt});
    }
    return lines;
}

std::vector<std::string> recent_lines(const std::vector<SuggestLine>& lines, std::size_t n) {
    std::vector<std::string> texts;
    // Takes the last n lines: with n = 6 and ten lines, indices 4 to 9. An untranslated line still
    // gets the joining space at its end.
    for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i)
        texts.push_back(lines[i].text + " " + lines[i].ko.value_or(""));
    return texts;
}

std::vector<SuggestionRow> suggestion_rows(const std::vector<Suggestion>& suggestions) {
    std::vector<SuggestionRow> rows;
    for (const auto& s : suggestions) rows.push_back({s.text, s.meaning, join_texts(s.sources, ", ")});
    return rows;
}

SuggestRequest prepare_suggest_request(std::optional<std::string> question, EventRef event,
                                       const std::vector<TranscriptLine>& transcript, const NoteIndex* index,
                                       std::string their_lang) {
    // The notes start empty and are filled only below.
    SuggestRequest r{std::move(question), std::move(event), suggest_lines(transcript), {}, std::move(their_lang)};
    std::vector<std::string> texts = recent_lines(r.lines, kSuggestScoredLines);
    // The question goes last, so mention scoring treats it as the newest text and gives it weight
    // 10.
    if (r.ask) texts.push_back(*r.ask);
    if (index) r.notes = choose_note_contexts(texts, *index);
    return r;
}

json::Value suggest_request_body(const SuggestRequest& r) {
    json::Value lines = json::Value::array();
    // Only the last kSuggestSentLines lines are sent, which can differ from the
    // kSuggestScoredLines used for scoring.
    for (std::size_t i = r.lines.size() > kSuggestSentLines ? r.lines.size() - kSuggestSentLines : 0; i < r.lines.size(); ++i)
        lines.push_back(serialize_suggest_line(r.lines[i]));
    std::vector<json::Value> notes;
    notes_to_json(r.notes, notes);
    json::Value body = json::Value::object();
    if (r.ask) body["ask"] = *r.ask;
    body["eventId"] = r.event.event_id;
    body["lines"] = std::move(lines);
    body["notes"] = json::Value(std::move(notes));
    body["operatorCode"] = r.event.operator_code;
    body["theirLang"] = r.their_lang;
    return body;
}

std::string suggestion_footer(const std::vector<NoteContext>& sent) {
    if (sent.empty()) return std::string(kSuggestWithoutNotes);
    std::string footer(kSuggestNotesUsed);
    for (std::size_t i = 0; i < sent.size(); ++i) footer += (i ? ", " : "") + sent[i].title;
    return footer;
}

SuggestOutcome read_suggest_reply(const std::optional<WebReply>& reply, const std::vector<NoteContext>& sent) {
    if (!reply) return {std::nullopt, std::string(kSuggestUnreachable)};
    // A 429 status is checked before the body, so it gets its own message.
    if (reply->status == 429) return {std::nullopt, std::string(kSuggestTooMany)};
    auto body = success_body(*reply);
    if (!body) {
        // Only a successful reply's body is wanted; a failed one says no more than its status.
        const bool refused_for_size = success(*reply) && reply->too_large;
        // The too-large flag matters only for a successful status; any other failure gives the
        // general message.
        return {std::nullopt, std::string(refused_for_size ? kSuggestTooLarge : kSuggestFailed)};
    }
    std::vector<Suggestion> suggestions;
    // A body that is not an object, or has an unreadable "suggestions" member, leaves the list
    // empty; the footer is still returned.
    if (body->is_object()) {
        auto it = body->find("suggestions");
        if (it != body->end() && it->is_array())
            if (auto read = suggestions_from_value(*it)) suggestions = std::move(read.value());
    }
    return {suggestion_rows(suggestions), suggestion_footer(sent)};
}

bool debounce_should_start(bool is_talk, bool has_note_index, std::optional<SteadyTime> last_change, SteadyTime now,
                           std::chrono::nanoseconds freshness) {
    if (is_talk || !has_note_index || !last_change) return false;
    // A last change later than now counts as age zero, so an out-of-order clock reading can still
    // start a request.
    auto age = *last_change > now ? SteadyTime::duration::zero() : now - *last_change;
    // An age equal to freshness still counts as fresh.
    return age <= freshness;
}

bool debounce_should_request(std::optional<SteadyTime> last_change, SteadyTime now, std::chrono::nanoseconds quiet) {
    // A last change later than now never triggers a request. A quiet period of exactly quiet is
    // enough.
    return last_change && *last_change <= now && now - *last_change >= quiet;
}

json::Value summary_lines(const std::vector<TranscriptLine>& transcript) {
    json::Value lines = json::Value::array();
    for (const auto& line : transcript) {
        if (!line.final) continue;
        if (line.mine)
            lines.push_back({{"text", line.text}, {"translation", line.translation}, {"who", "me"}});
        else  // an untranslated line of theirs stands for its own translation
            lines.push_back({{"text", line.text},
                             {"translation", line.translation.empty() ? line.text : line.translation},
                             {"who", "them"}});
    }
    return lines;
}

std::optional<json::Value> summary_request_body(bool is_talk, const std::optional<EventRef>& event,
                                                const std::vector<TranscriptLine>& transcript,
                                                const std::string& my_lang, const std::string& their_lang) {
    if (!is_talk || !event) return std::nullopt;
    json::Value lines = summary_lines(transcript);
    bool me = false, them = false;
    // Each line marks which side spoke.
    for (const auto& l : lines) (l["who"] == "me" ? me : them) = true;
    // The summary request is built only when both sides have at least one final line.
    if (!me || !them) return std::nullopt;
    json::Value body = json::Value::object();
    body["eventId"] = event->event_id;
    body["lines"] = std::move(lines);
    body["myLang"] = my_lang;
    body["operatorCode"] = event->operator_code;
    body["theirLang"] = their_lang;
    return body;
}

std::optional<std::pair<std::string, std::string>> read_summary_reply(const std::optional<WebReply>& reply) {
    if (!reply) return std::nullopt;
    auto body = success_body(*reply);
    if (!body) return std::nullopt;
    const json::Value none;  // null unless the reply is an object holding "summary"
    const json::Value* summary = &none;
    if (body->is_object())
        if (auto it = body->find("summary"); it != body->end()) summary = &*it;
    // When the reply is not an object or has no "summary", summary_from_value is given null.
    auto read = summary_from_value(*summary);
    if (!read) return std::nullopt;
    return std::pair{join_texts(read->mine, "\n· "), join_texts(read->theirs, "\n· ")};
}

}  // namespace mirevox
