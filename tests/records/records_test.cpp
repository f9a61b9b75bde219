/*
 * Checks how JSON values read into the record types (meetings, suggestions, summaries, text lists
 * and speech tokens) and how a suggest line is written. Most tests hand a table of Case entries to
 * check_cases, which parses each text with value_of, runs the reader and either compares the
 * record or demands a non-empty error. The tables show rules the readers share: an object or a
 * positional array is accepted, unknown members are ignored, types are checked strictly, and null
 * counts as absent only for some members. The list readers fail whole on one bad element and
 * refuse anything but an array.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/records/json.h"
#include "src/records/meeting.h"
#include "src/records/soniox_token.h"
#include "src/records/suggestion.h"

namespace mirevox {
namespace {

// Parses the text and records a non-fatal failure naming it if the parse fails, then returns a
// default json::Value so the caller can still run the reader.
json::Value value_of(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? *v : json::Value();
}

// Each case: a JSON text and the record it reads as, or nullopt when it must fail.
template <class T>
struct Case {
    std::string json;
    // When set, the reader must succeed and its result must compare equal to this record; when
    // empty, the reader must fail.
    std::optional<T> expected;
};

// Runs each case through the reader. ASSERT stops the whole test at the first case whose success
// or failure is wrong, while a wrong value only records a failure and goes on. Every refused case
// must also carry a non-empty error text.
template <class T, class Reader>
void check_cases(const std::vector<Case<T>>& cases, Reader read) {
    for (const auto& c : cases) {
        auto r = read(value_of(c.json));
        if (c.expected) {
            ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
            EXPECT_EQ(*r, *c.expected) << c.json;
        } else {
            ASSERT_FALSE(r.ok()) << c.json;
            EXPECT_FALSE(r.error().empty());
        }
    }
}

// The four members most Meeting cases share; a case wraps it in braces and may append more members
// after a comma.
const std::string kHead = R"("id":"e1","slug":"room","title":"주간 회의","sourceLang":"en")";

TEST(MeetingRecord, ReadsObjectsByRules) {
    // The values follow the order the positional array cases read: id, slug, title, sourceLang,
    // targetLangs, status, useCase, lastUsedAt, createdAt.
    const Meeting base{"e1", "room", "주간 회의", "en", {}, "", std::nullopt, std::nullopt, std::nullopt};
    // Copies base, applies one change and wraps the result as the expected optional, so each case
    // states only what differs from base.
    auto with = [&](auto change) {
        Meeting m = base;
        change(m);
        return std::optional<Meeting>(m);
    };
    // Successes show that numbers may be fractional, null on useCase or lastUsedAt reads as
    // absent, unknown members and wrongly cased names such as SourceLang are ignored, empty
    // strings are valid, and an array reads positionally with four to nine elements. Failures show
    // a missing title, null status or targetLangs, a non-text in targetLangs, a number given as
    // text, a wrong member type, fewer than four or more than nine array elements, and any value
    // that is neither object nor array.
    check_cases<Meeting>(
        {
            {"{" + kHead + "}", base},
            {"{" + kHead + R"(,"lastUsedAt":1700000000000,"createdAt":12.5})",
             with([](Meeting& m) { m.lastUsedAt = 1700000000000.0, m.createdAt = 12.5; })},
            {"{" + kHead + R"(,"useCase":null,"lastUsedAt":null})", base},
            {"{" + kHead + R"(,"useCase":"talk","status":"ended","targetLangs":["ko","ja"]})",
             with([](Meeting& m) { m.useCase = "talk", m.status = "ended", m.targetLangs = {"ko", "ja"}; })},
            {"{" + kHead + R"(,"extra":{"x":[1,null]},"SourceLang":5})", base},
            {R"({"id":"","slug":"","title":"","sourceLang":""})", Meeting{}},
            {R"(["e1","room","주간 회의","en"])", base},
            {R"(["e1","room","주간 회의","en",["ko"],"live","meeting",1,2])",
             with([](Meeting& m) { m.targetLangs = {"ko"}, m.status = "live", m.useCase = "meeting",
                                   m.lastUsedAt = 1.0, m.createdAt = 2.0; })},
            // failures
            {R"({"id":"e1","slug":"room","sourceLang":"en"})", std::nullopt},
            {"{" + kHead + R"(,"status":null})", std::nullopt},
            {"{" + kHead + R"(,"targetLangs":null})", std::nullopt},
            {"{" + kHead + R"(,"targetLangs":["ko",1]})", std::nullopt},
            {"{" + kHead + R"(,"lastUsedAt":"1700000000000"})", std::nullopt},
            {"{" + kHead + R"(,"useCase":1})", std::nullopt},
            {R"({"id":1,"slug":"room","title":"t","sourceLang":"en"})", std::nullopt},
            {R"(["e1","room","주간 회의"])", std::nullopt},
            {R"(["e1","room","주간 회의","en",[],"","talk",1,2,3])", std::nullopt},
            {R"("e1")", std::nullopt},
            {"null", std::nullopt},
            {"7", std::nullopt},
        },
        meeting_from_value);
}

// Only the two exact words make a meeting or a talk; the history keeps nothing else.
TEST(MeetingRecord, KindIsTheUseCaseWordExactly) {
    const std::pair<std::optional<std::string>, MeetingKind> cases[] = {
        {"meeting", MeetingKind::meeting}, {"talk", MeetingKind::talk},   {std::nullopt, MeetingKind::other},
        {"", MeetingKind::other},          {"Talk", MeetingKind::other},  {"talk ", MeetingKind::other},
        {"webinar", MeetingKind::other},
    };
    // Only useCase is set on a default Meeting, so kind() is checked against that member alone;
    // value_or names the absent case in a failure message.
    for (const auto& [use_case, kind] : cases) {
        Meeting m;
        m.useCase = use_case;
        EXPECT_EQ(m.kind(), kind) << use_case.value_or("(none)");
    }
}

// The error must name the member at fault: title when it is missing, targetLangs when one of its
// elements is not text.
TEST(MeetingRecord, FailureSaysWhatWasWrong) {
    auto r = meeting_from_value(value_of(R"({"id":"e1","slug":"s","sourceLang":"en"})"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("title"), std::string::npos) << r.error();
    r = meeting_from_value(value_of("{" + kHead + R"(,"targetLangs":["ko",1]})"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("targetLangs"), std::string::npos) << r.error();
}

// Two good objects give two meetings and an empty array an empty list. One element lacking title
// fails the whole list, and a lone object or null is refused because a list must be an array.
TEST(MeetingRecord, ListFailsWholeOnOneBadElement) {
    const std::string ok = "{" + kHead + "}";
    auto list = meetings_from_value(value_of("[" + ok + "," + ok + "]"));
    ASSERT_TRUE(list.ok()) << list.error();
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(meetings_from_value(value_of("[]"))->empty());
    EXPECT_FALSE(meetings_from_value(value_of("[" + ok + R"(,{"id":"2","slug":"s","sourceLang":"en"},)" + ok + "]")).ok());
    EXPECT_FALSE(meetings_from_value(value_of("{" + kHead + "}")).ok());
    EXPECT_FALSE(meetings_from_value(value_of("null")).ok());
}

// Only text is required; meaning and sources default to empty, score is ignored, and the array
// form reads text, meaning, sources with one to three elements.
TEST(SuggestionRecord, ReadsObjectsAndArrays) {
    check_cases<Suggestion>(
        {
            {R"({"text":"네, 가능합니다"})", Suggestion{"네, 가능합니다", "", {}}},
            {R"({"text":"a","meaning":"m","sources":["n1","n2"],"score":[1]})", Suggestion{"a", "m", {"n1", "n2"}}},
            {R"(["a"])", Suggestion{"a", "", {}}},
            {R"(["a","m"])", Suggestion{"a", "m", {}}},
            {R"(["a","m",["s"]])", Suggestion{"a", "m", {"s"}}},
            {R"({"meaning":"m"})", std::nullopt},
            {R"({"text":null})", std::nullopt},
            {R"({"text":"a","meaning":null})", std::nullopt},
            {R"({"text":"a","sources":null})", std::nullopt},
            {R"({"text":"a","sources":["s",1]})", std::nullopt},
            {R"([])", std::nullopt},
            {R"(["a","m",["s"],"extra"])", std::nullopt},
            {R"("a")", std::nullopt},
        },
        suggestion_from_value);
    // The list reader accepts object and array forms mixed in one list.
    EXPECT_EQ(suggestions_from_value(value_of(R"([{"text":"a"},["b"]])"))->size(), 2u);
    // A single bad element, here a null meaning, fails the whole list.
    EXPECT_FALSE(suggestions_from_value(value_of(R"([{"text":"a"},{"text":"b","meaning":null}])")).ok());
    EXPECT_FALSE(suggestions_from_value(value_of(R"({"text":"a"})")).ok());
}

// Both mine and theirs must be present as text arrays; member order does not matter and extra
// members such as title are ignored. The array form needs exactly two text arrays, in the order
// mine, theirs.
TEST(SummaryRecord, NeedsBothSides) {
    check_cases<Summary>(
        {
            {R"({"mine":["a","b"],"theirs":[]})", Summary{{"a", "b"}, {}}},
            {R"({"theirs":["t"],"mine":["m"],"title":"x"})", Summary{{"m"}, {"t"}}},
            {R"([["m"],["t"]])", Summary{{"m"}, {"t"}}},
            {R"({"mine":["a"]})", std::nullopt},
            {R"({"mine":["a"],"theirs":null})", std::nullopt},
            {R"({"mine":["a"],"theirs":[2]})", std::nullopt},
            {R"([["m"]])", std::nullopt},
            {R"([["m"],["t"],[]])", std::nullopt},
            {R"(["m",["t"]])", std::nullopt},
            {"true", std::nullopt},
        },
        summary_from_value);
}

TEST(TextList, FailsWholeOnANonText) {
    // Empty strings and non-ASCII text are kept as given, in order.
    EXPECT_EQ(*texts_from_value(value_of(R"(["a","",  "한"])")), (std::vector<std::string>{"a", "", "한"}));
    EXPECT_TRUE(texts_from_value(value_of("[]"))->empty());
    EXPECT_FALSE(texts_from_value(value_of(R"(["a",null])")).ok());
    EXPECT_FALSE(texts_from_value(value_of(R"("a")")).ok());
}

// Members come out in name order (ko, text, who) whatever the field order, the text keeps its
// spaces, and an absent ko is left out rather than written as null.
TEST(SuggestLineRecord, WritesMembersInNameOrderAndLeavesOutAbsentKo) {
    EXPECT_EQ(json::write(serialize_suggest_line({"me", " 안녕 ", std::nullopt})), R"({"text":" 안녕 ","who":"me"})");
    EXPECT_EQ(json::write(serialize_suggest_line({"them", "hello", "안녕"})),
              R"({"ko":"안녕","text":"hello","who":"them"})");
}

// Every token member may be absent or null, leaving its default, and confidence is ignored; types
// are still checked, so a text is_final fails. The array form reads text, is_final,
// translation_status, language, source_language, speaker, as the full object and array cases read
// alike, and may stop early but not exceed six elements.
TEST(SonioxTokenRecord, ReadsEveryMemberAsOptional) {
    SonioxToken final_word;
    final_word.text = " word";
    final_word.is_final = true;
    SonioxToken full{"hi", false, "translation", "ko", "en", "1"};
    check_cases<SonioxToken>(
        {
            {R"({"text":" word","is_final":true,"confidence":0.9})", final_word},
            {R"({"speaker":null})", SonioxToken{}},
            {R"({})", SonioxToken{}},
            {R"({"speaker":"1","source_language":"en","language":"ko","translation_status":"translation",)"
             R"("is_final":false,"text":"hi"})",
             full},
            {R"(["hi",false,"translation","ko","en","1"])", full},
            {R"([" word",true])", final_word},
            {R"([null,null,null,null,null,null])", SonioxToken{}},
            {R"(["hi",false,"translation","ko","en","1","x"])", std::nullopt},
            {R"({"is_final":"true"})", std::nullopt},
            {R"({"text":1})", std::nullopt},
            {R"("hi")", std::nullopt},
        },
        token_from_value);
}

// Like the other list readers: one bad token fails the list, and null or a lone object is refused,
// even though null is accepted inside a token.
TEST(SonioxTokenRecord, ListFailsWholeAndNeedsAnArray) {
    EXPECT_EQ(tokens_from_value(value_of(R"([{"text":"a"},{"text":"b","speaker":"2"}])"))->size(), 2u);
    EXPECT_TRUE(tokens_from_value(value_of("[]"))->empty());
    EXPECT_FALSE(tokens_from_value(value_of(R"([{"text":"a"},{"is_final":"yes"}])")).ok());
    EXPECT_FALSE(tokens_from_value(value_of("null")).ok());
    EXPECT_FALSE(tokens_from_value(value_of(R"({"text":"a"})")).ok());
}

}  // namespace
}  // namespace mirevox
