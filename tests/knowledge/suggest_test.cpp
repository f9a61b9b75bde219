/*
 * Checks the steps around a transcript for suggestions and summaries: which lines go into a
 * suggestion request and in what form, which notes are scored from them, the JSON body, and the
 * footer naming the notes. It also checks how each reply becomes a status and rows, the debounce
 * timing decisions, and the summary request body and reply reading.
 */
#include <gtest/gtest.h>

#include "src/knowledge/suggest.h"

namespace mirevox {
namespace {

// Lines are final unless told otherwise.
TranscriptLine item(std::string first, std::string second, bool mine, bool final = true) {
    return line_reading(std::move(first), std::move(second), mine, final);
}

TEST(Suggest, LinesScoringTextsAndBody) {
    std::vector<TranscriptLine> transcript{
        item("안녕하세요", "Hello", true),
        item("가격이 얼마예요?", "How much is it?", false),  // translated line of the other party
        item("Still talking", "", false),                   // no translation yet
        item("partial", "", false, false),
    };
    NoteIndex index = build_note_index({{"Price.md", "---\ntype: 제품\n---\nHB-200 costs 10"}});
    SuggestRequest r = prepare_suggest_request(" price? ", {"ev1", "op\"1"}, transcript, &index, "en");
    // The partial line is dropped. A line of the other party with a translation sends the
    // translation as text and its first text as ko; without one it sends its first text and no ko.
    // Own lines send their first text.
    EXPECT_EQ(r.lines, (std::vector<SuggestLine>{{"me", "안녕하세요", std::nullopt},
                                                 {"them", "How much is it?", "가격이 얼마예요?"},
                                                 {"them", "Still talking", std::nullopt}}));
    // recent_lines joins text and ko with a blank, leaving a trailing blank when there is no ko.
    EXPECT_EQ(recent_lines(r.lines, 6),
              (std::vector<std::string>{"안녕하세요 ", "How much is it? 가격이 얼마예요?", "Still talking "}));
    ASSERT_EQ(r.notes.size(), 1u);  // the question is the newest scoring text
    // The ask goes out untrimmed, and the quote inside the operator code is escaped.
    EXPECT_EQ(json::write(suggest_request_body(r)),
              R"({"ask":" price? ","eventId":"ev1","lines":[{"text":"안녕하세요","who":"me"},)"
              R"({"ko":"가격이 얼마예요?","text":"How much is it?","who":"them"},{"text":"Still talking","who":"them"}],)"
              R"("notes":[{"text":"종류: 제품\n\nHB-200 costs 10","title":"Price","type":"제품"}],)"
              R"("operatorCode":"op\"1","theirLang":"en"})");
    EXPECT_EQ(suggestion_footer(r.notes), "참고한 노트: Price");
}

TEST(Suggest, WithoutNotesOrLines) {
    std::vector<TranscriptLine> partial{item("x", "", false, false)};
    SuggestRequest r = prepare_suggest_request(std::nullopt, {"e", "o"}, partial, nullptr, "ja");
    // With no ask the "ask" member is left out; a partial line alone leaves lines empty, and with
    // no index notes stay empty.
    EXPECT_EQ(json::write(suggest_request_body(r)),
              R"({"eventId":"e","lines":[],"notes":[],"operatorCode":"o","theirLang":"ja"})");
    NoteIndex index = build_note_index({{"Alpha.md", "alpha"}});
    // An index whose notes match no text also gives no notes.
    EXPECT_TRUE(prepare_suggest_request(std::nullopt, {"e", "o"}, partial, &index, "en").notes.empty());
    EXPECT_EQ(suggestion_footer({}), "노트 없이 대화만 보고 골랐어요.");
    // Titles are joined with ", " in the order given.
    EXPECT_EQ(suggestion_footer({{"A", "", "", 2}, {"B", "", "", 1}}), "참고한 노트: A, B");
}

TEST(Suggest, SendsTwelveLinesAndScoresSix) {
    std::vector<TranscriptLine> transcript;
    for (int i = 0; i < 13; ++i) transcript.push_back(item("line" + std::to_string(i), "", true));
    NoteIndex index = build_note_index({{"line6.md", ""}, {"line7.md", ""}});
    // With thirteen final lines, the body keeps the last twelve and scoring uses the last six.
    SuggestRequest r = prepare_suggest_request(std::nullopt, {"e", "o"}, transcript, &index, "en");
    json::Value body = suggest_request_body(r);
    ASSERT_EQ(body["lines"].size(), 12u);
    EXPECT_EQ(body["lines"][0]["text"], "line1");
    ASSERT_EQ(r.notes.size(), 1u);
    // line7 is the oldest of the six scoring texts: 10/6 ≈ 1.67, still at least 1.0.
    EXPECT_EQ(r.notes[0].title, "line7");  // line6 is outside the last six
}

TEST(Suggest, ReplyOutcomes) {
    std::vector<NoteContext> sent{{"A", "노트", "", 3}, {"B", "노트", "", 2}};
    const std::string footer = "참고한 노트: A, B";
    using Rows = std::vector<SuggestionRow>;
    struct Case {
        std::optional<WebReply> reply;
        SuggestOutcome outcome;
    } cases[] = {
        {std::nullopt, {std::nullopt, "답변 제안 서버에 연결하지 못했습니다."}},
        {WebReply{429, "{}"}, {std::nullopt, "잠시 뒤 다시 눌러 주세요."}},
        {WebReply{500, "{}"}, {std::nullopt, "답변 제안을 받지 못했습니다."}},
        {WebReply{302, "{}"}, {std::nullopt, "답변 제안을 받지 못했습니다."}},
        {WebReply{200, "not json"}, {std::nullopt, "답변 제안을 받지 못했습니다."}},
        {WebReply{200, R"({"suggestions":[)", false}, {std::nullopt, "답변 제안을 받지 못했습니다."}},
        {WebReply{200, R"({"suggestions":[{"text":"Yes","meaning":"네","sources":["A","C"]},{"text":"No"}],"x":1})"},
         {Rows{{"Yes", "네", "A, C"}, {"No", "", ""}}, footer}},
        {WebReply{201, R"({"suggestions":[]})"}, {Rows{}, footer}},
        {WebReply{200, R"([1,2])"}, {Rows{}, footer}},
        {WebReply{200, R"({"other":1})"}, {Rows{}, footer}},
        {WebReply{200, R"({"suggestions":"Yes"})"}, {Rows{}, footer}},
        {WebReply{200, R"({"suggestions":[{"text":"Yes"},{"meaning":"x"}]})"}, {Rows{}, footer}},
        // A repeated member fails only the record that holds it.
        {WebReply{200, R"({"id":1,"id":2,"suggestions":[{"text":"a"}]})"}, {Rows{{"a", "", ""}}, footer}},
        {WebReply{200, R"({"suggestions":[{"text":"a","text":"b"}]})"}, {Rows{}, footer}},
        // Nesting far beyond any record is an unreadable reply, not a stack overflow.
        {WebReply{200, R"({"suggestions":)" + std::string(300000, '[') + std::string(300000, ']') + "}"},
         {std::nullopt, "답변 제안을 받지 못했습니다."}},
    };
    // No reply and status 429 each have their own message. Other non-2xx statuses and bodies that
    // are not complete JSON give the failure message. Readable 2xx replies give the footer of the
    // sent notes, with rows only when every suggestion has a text; meaning and sources are
    // optional, and sources are joined with ", ".
    for (const auto& c : cases) {
        SuggestOutcome got = read_suggest_reply(c.reply, sent);
        EXPECT_EQ(got.status, c.outcome.status) << (c.reply ? c.reply->body : "no reply");
        EXPECT_EQ(got.rows, c.outcome.rows) << (c.reply ? c.reply->body : "no reply");
    }
}

TEST(Debounce, StartAndRequestDecisions) {
    using namespace std::chrono_literals;
    const SteadyTime now = SteadyTime(100s);
    // Starting needs the first flag false, the second true and the last line at most 200 ms old; a
    // time ahead of now counts as age zero.
    EXPECT_TRUE(debounce_should_start(false, true, now - 200ms, now));
    EXPECT_TRUE(debounce_should_start(false, true, now + 1s, now));  // ahead of now: age zero
    // One nanosecond past 200 ms is too old.
    EXPECT_FALSE(debounce_should_start(false, true, now - 200ms - 1ns, now));
    EXPECT_FALSE(debounce_should_start(true, true, now, now));   // a talk
    EXPECT_FALSE(debounce_should_start(false, false, now, now));  // no notes folder
    EXPECT_FALSE(debounce_should_start(false, true, std::nullopt, now));

    // A request needs the last line to be at least 1200 ms old; unlike the start check, a time
    // ahead of now fails.
    EXPECT_TRUE(debounce_should_request(now - 1200ms, now));
    EXPECT_FALSE(debounce_should_request(now - 1190ms, now));  // a newer line came in the meantime
    EXPECT_FALSE(debounce_should_request(now + 1ns, now));
    EXPECT_FALSE(debounce_should_request(std::nullopt, now));
}

TEST(Summary, RequestBodyOnlyForATalkWithBothSides) {
    std::vector<TranscriptLine> both{
        item("안녕하세요", "", true),             // own line without translation
        item("Hi", "", false),                     // their line without translation
        item("반가워요", "Nice to meet you", false),
        item("partial", "", true, false),
    };
    // Own lines send their text with an empty translation, and a line of the other party without a
    // translation repeats its text as the translation. A translated line sends the translation as
    // text and its first text as translation; the partial line is dropped.
    auto body = summary_request_body(true, EventRef{"ev", "op"}, both, "ko", "en");
    ASSERT_TRUE(body);
    EXPECT_EQ(json::write(*body),
              R"({"eventId":"ev","lines":[{"text":"안녕하세요","translation":"","who":"me"},)"
              R"({"text":"Hi","translation":"Hi","who":"them"},)"
              R"({"text":"Nice to meet you","translation":"반가워요","who":"them"}],)"
              R"("myLang":"ko","operatorCode":"op","theirLang":"en"})");
    // There is no body when the first flag is false or there is no event.
    EXPECT_FALSE(summary_request_body(false, EventRef{"ev", "op"}, both, "ko", "en"));
    EXPECT_FALSE(summary_request_body(true, std::nullopt, both, "ko", "en"));
    std::vector<TranscriptLine> one_side{item("a", "", true), item("b", "", false, false)};
    // The only final line is one's own, so the other side is missing.
    EXPECT_FALSE(summary_request_body(true, EventRef{"ev", "op"}, one_side, "ko", "en"));
    EXPECT_FALSE(summary_request_body(true, EventRef{"ev", "op"}, {}, "ko", "en"));
}

TEST(Summary, ReplyReading) {
    using Pair = std::pair<std::string, std::string>;
    // Extra members are ignored, items keep their blanks and are joined with "\n· ", and an empty
    // list gives an empty string.
    EXPECT_EQ(read_summary_reply(WebReply{200, R"({"summary":{"mine":[],"theirs":[" a","b "]},"x":2})"}),
              (Pair{"", " a\n· b "}));
    // The array form reads the first list as mine and the second as theirs.
    EXPECT_EQ(read_summary_reply(WebReply{200, R"({"summary":[["m"],["t1","t2"]]})"}), (Pair{"m", "t1\n· t2"}));
    // No reply, a non-2xx status even with a readable body, bad JSON, a missing list, the wrong
    // shape and nesting far too deep all give nothing.
    for (const auto& reply : {std::optional<WebReply>{}, std::optional{WebReply{404, R"({"summary":{"mine":[],"theirs":[]}})"}},
                              std::optional{WebReply{500, "x"}}, std::optional{WebReply{200, "nope"}},
                              std::optional{WebReply{200, R"({"summary":{"mine":["a"]}})"}},
                              std::optional{WebReply{200, R"([1])"}}, std::optional{WebReply{200, R"({})"}},
                              std::optional{WebReply{200, R"({"summary":)" + std::string(100000, '[') +
                                                              std::string(100000, ']') + "}"}}})
        EXPECT_FALSE(read_summary_reply(reply)) << (reply ? reply->body : "no reply");
}

}  // namespace
}  // namespace mirevox
