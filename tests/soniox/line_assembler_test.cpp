#include "src/soniox/line_assembler.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "src/text/regex.h"

namespace mirevox {
namespace {

using Tokens = std::vector<SonioxToken>;
using Lines = std::vector<RecognizedLine>;

using Text = std::optional<std::string>;

SonioxToken token(Text text, std::optional<bool> final, Text status, Text language, Text source_language,
                  Text speaker) {
    SonioxToken t;
    t.text = std::move(text);
    t.is_final = final;
    t.translation_status = std::move(status);
    t.language = std::move(language);
    t.source_language = std::move(source_language);
    t.speaker = std::move(speaker);
    return t;
}
SonioxToken spoken(std::string text, Text speaker = {}, Text language = {}, Text status = {}) {
    return token(std::move(text), true, std::move(status), std::move(language), {}, std::move(speaker));
}
SonioxToken heard(std::string text, Text speaker = {}, Text language = {}) {
    return token(std::move(text), {}, {}, std::move(language), {}, std::move(speaker));
}
SonioxToken translated(std::string text, bool final, Text source_language = {}, Text speaker = {}) {
    return token(std::move(text), final, "translation", "en", std::move(source_language), std::move(speaker));
}
SonioxToken endpoint(std::string marker = "<end>") { return token(std::move(marker), true, {}, {}, {}, {}); }

RecognizedLine line(std::uint64_t number, std::string text, bool final, bool settled = false,
                    std::string translation = "", std::optional<std::string> speaker = std::nullopt,
                    std::optional<std::string> language = std::nullopt) {
    return {std::move(text), std::move(translation), std::move(language), std::move(speaker), number, settled, final};
}

struct Step {
    Tokens reply;
    Lines expected;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

class SegmentTokens : public testing::TestWithParam<Case> {};

TEST_P(SegmentTokens, YieldsTheLinesOfEveryReply) {
    LineAssembler assembler;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(segment_tokens(assembler, step.reply), step.expected) << "reply " << index;
        ++index;
    }
}

const std::string kOriginal = "original";

INSTANTIATE_TEST_SUITE_P(
    Replies, SegmentTokens,
    testing::Values(
        Case{"SentenceEndCompletesAndNumbersOn",
             {{{spoken("Hello"), spoken(".")}, {line(0, "Hello.", true)}},
              {{heard("Next")}, {line(1, "Next", false)}}}},
        Case{"PendingTextDefersTheSentenceEnd",
             {{{spoken("Hello"), spoken("."), heard(" How")}, {line(0, "Hello. How", false)}}}},
        Case{"ClosingMarkAndBlankAfterExclamation", {{{spoken("Wow!\u201d ")}, {line(0, "Wow!\u201d", true)}}}},
        Case{"ColonKeepsTheLineOpen",
             {{{spoken("Note:")}, {line(0, "Note:", false)}},
              {{spoken(" fine")}, {line(0, "Note: fine", false)}}}},
        Case{"SpeakerChangeCompletesTheFirstSpeaker",
             {{{spoken("Hi there", "1"), spoken("Good", "2")},
               {line(0, "Hi there", true, false, "", "1"), line(1, "Good", false, false, "", "2")}}}},
        Case{"LanguageChangeCompletesTheLine",
             {{{spoken("Bonjour", "1", "fr"), spoken("Hallo", "1", "de")},
               {line(0, "Bonjour", true, false, "", "1", "fr"), line(1, "Hallo", false, false, "", "1", "de")}}}},
        Case{"AbsentSpeakerDiffersFromAPresentOne",
             {{{spoken("One"), spoken("Two", "1")},
               {line(0, "One", true), line(1, "Two", false, false, "", "1")}}}},
        Case{"OriginalWaitsForItsTranslationPastAnEndpoint",
             {{{spoken("안녕하세요.", "1", "ko", kOriginal)}, {line(0, "안녕하세요.", false, true, "", "1", "ko")}},
              {{endpoint()}, {line(0, "안녕하세요.", false, true, "", "1", "ko")}},
              {{translated("Hello", true)}, {line(0, "안녕하세요.", false, true, "Hello", "1", "ko")}},
              {{translated(".", true)}, {line(0, "안녕하세요.", true, true, "Hello.", "1", "ko")}}}},
        Case{"EndpointCompletesATranslatedLine",
             {{{spoken("네", "1", "ko", kOriginal), translated("Yes", true)},
               {line(0, "네", false, true, "Yes", "1", "ko")}},
              {{endpoint("<fin>")}, {line(0, "네", true, true, "Yes", "1", "ko")}}}},
        Case{"EndpointWithPendingTextOpensTheNextLine",
             {{{spoken("Yes"), heard(" and", "2", "en"), endpoint()},
               {line(0, "Yes", true), line(1, "and", false, false, "", "2", "en")}}}},
        Case{"TranslationTakesTheSourceLanguage",
             {{{translated("Hi", true, "ko", "3")}, {line(0, "", false, true, "Hi", "3", "ko")}}}},
        Case{"ProvisionalTranslationIsShownNotKept",
             {{{spoken("Guten Tag", "1", "de", kOriginal), translated("Good", false)},
               {line(0, "Guten Tag", false, true, "Good", "1", "de")}},
              {{heard("")}, {line(0, "Guten Tag", false, true, "", "1", "de")}}}},
        Case{"OnlyEndpointsWhileIdleGiveNothing", {{{endpoint(), endpoint("<fin>")}, {}}}},
        Case{"EmptyAndMissingTextsChangeNothing",
             {{{spoken(""), token({}, true, {}, {}, {}, "1")}, {}},
              {{spoken("Ok", "1")}, {line(0, "Ok", false, false, "", "1")}}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FlushPendingLine, CompletesTheOpenLineAndStartsTheNext) {
    LineAssembler assembler;
    (void)segment_tokens(assembler, Tokens{spoken(" so we", "1", "en", kOriginal), translated("그래서", true)});
    Lines out;
    flush_pending_line(assembler, out);
    EXPECT_EQ(out, Lines{line(0, "so we", true, true, "그래서", "1", "en")});
    EXPECT_EQ(assembler.line, 1u);
    EXPECT_TRUE(assembler.text.empty() && assembler.translation.empty());
    EXPECT_FALSE(assembler.language || assembler.speaker || assembler.original_status);
    // The next reply continues with the next number; a stray endpoint alone gives nothing.
    EXPECT_EQ(segment_tokens(assembler, Tokens{endpoint()}), Lines{});
    EXPECT_EQ(segment_tokens(assembler, Tokens{spoken("Right.")}), Lines{line(1, "Right.", true)});
}

TEST(SentenceEnd, MatchesOnlyAtTheEndOfTheText) {
    EXPECT_EQ(SENTENCE_END_PATTERN.size(), 41u);
    struct Row {
        const char* text;
        bool ends;
    };
    for (const Row& row : {Row{"Hello.", true}, Row{"Really?  ", true}, Row{"끝났어요。", true}, Row{"좋아！", true},
                           Row{"그래？」", true}, Row{"Well\u2026", true}, Row{"Wow!\u201d\u00a0", true},
                           Row{"(yes.)", true}, Row{"a [b.]", true}, Row{"It's 'done.'", true},
                           Row{"Note:", false}, Row{"Hi.\")", false}, Row{"Done. And", false},
                           Row{"First.\nSecond", false}, Row{"", false}}) {
        EXPECT_EQ(SENTENCE_END.matches(row.text), row.ends) << row.text;
    }
    // Only the end of the text is searched; the answer is the one a search of the whole text gives.
    const text::Regex whole(SENTENCE_END_PATTERN);
    const std::string pieces[] = {".", "?", "…", "。", "\"", "」", ")", " ", "\u3000", "\n", "a", "가", "\u0085"};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) s += pieces[random() % std::size(pieces)];
        ASSERT_EQ(SENTENCE_END.matches(s), whole.search(s)) << s;
    }
}

}  // namespace
}  // namespace mirevox
