/*
 * Checks LineAssembler's segmentation by passing replies to segment_tokens and applying each
 * returned LineChange to a HeldLines, so every check compares whole lines rather than the changes
 * themselves. Fixed cases pin sentence ends, speaker and language changes, endpoints and
 * translations reply by reply on one assembler. flush_pending_line is checked for closing the open
 * line and resetting the assembler's state. A blank-run test bounds how many bytes each change
 * appends. WholeCopyAssembler derives every line in full from the tokens, and seeded random
 * streams must give the same lines both ways, including the closing flush.
 */
#include "src/soniox/line_assembler.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "src/text/regex.h"
#include "src/text/text.h"
#include "tests/soniox/held_lines.h"

namespace mirevox {
namespace {

using Tokens = std::vector<SonioxToken>;
using Lines = std::vector<TranscriptLine>;

using Text = std::optional<std::string>;

// Builds a token with every field given. An absent is_final is read as not final, as the reference
// model's value_or(false) shows.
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
// A settled original token. Passing kOriginal as the status marks it as awaiting a translation,
// which makes its expected line settled at once.
SonioxToken spoken(std::string text, Text speaker = {}, Text language = {}, Text status = {}) {
    return token(std::move(text), true, std::move(status), std::move(language), {}, std::move(speaker));
}
// A provisional token: is_final stays absent, so its text counts as pending and is shown on the
// open line without being kept.
SonioxToken heard(std::string text, Text speaker = {}, Text language = {}) {
    return token(std::move(text), {}, {}, std::move(language), {}, std::move(speaker));
}
// Translation tokens always carry language en. The line's language comes from source_language
// instead, and only when no original token has set one (see TranslationTakesTheSourceLanguage).
SonioxToken translated(std::string text, bool final, Text source_language = {}, Text speaker = {}) {
    return token(std::move(text), final, "translation", "en", std::move(source_language), std::move(speaker));
}
// Endpoint markers are final tokens with no status. The reference model treats <end> and <fin>
// alike.
SonioxToken endpoint(std::string marker = "<end>") { return token(std::move(marker), true, {}, {}, {}, {}); }

TranscriptLine line(std::uint64_t number, std::string text, bool final, bool settled = false,
                    std::string translation = "", std::optional<std::string> speaker = std::nullopt,
                    std::optional<std::string> language = std::nullopt) {
    // Field order is text, translation, language, speaker, number, a flag left false, settled,
    // final. Settled here means the line has a translation or awaits one.
    return {std::move(text), std::move(translation), std::move(language), std::move(speaker), number, false, settled, final};
}

// Holds one reply and the lines the receiver should hold after each change it yields, in order. An
// empty list means the reply yields no change.
struct Step {
    Tokens reply;
    Lines expected;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The lines as a receiver holds them after applying the changes, one per change.
Lines whole(HeldLines& held, const std::vector<LineChange>& changes) {
    Lines out;
    // Each entry is a copy taken right after its change, so two changes to one line appear as two
    // snapshots.
    for (const LineChange& c : changes) out.push_back(held.apply(c));
    return out;
}

class SegmentTokens : public testing::TestWithParam<Case> {};

TEST_P(SegmentTokens, YieldsTheLinesOfEveryReply) {
    // One assembler and one HeldLines serve every step, so each reply is judged against the state
    // the earlier ones left, line numbers included.
    LineAssembler assembler;
    HeldLines held;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(whole(held, segment_tokens(assembler, step.reply)), step.expected) << "reply " << index;
        ++index;
    }
}

// Status of a spoken token whose translation will follow. Such a line stays open past an endpoint
// until its translation closes it.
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

// The leading blank of " so we" is trimmed. The line is settled because it carries a translation.
// Flushing closes it as final, and the assembler moves to number 1 with its held fields cleared.
TEST(FlushPendingLine, CompletesTheOpenLineAndStartsTheNext) {
    LineAssembler assembler;
    HeldLines held;
    (void)whole(held, segment_tokens(assembler, Tokens{spoken(" so we", "1", "en", kOriginal), translated("그래서", true)}));
    // flush_pending_line appends its changes to this vector rather than returning them.
    std::vector<LineChange> out;
    flush_pending_line(assembler, out);
    EXPECT_EQ(whole(held, out), Lines{line(0, "so we", true, true, "그래서", "1", "en")});
    EXPECT_EQ(assembler.line, 1u);
    EXPECT_TRUE(assembler.text.empty() && assembler.translation.empty());
    EXPECT_FALSE(assembler.language || assembler.speaker || assembler.original_status);
    // The next reply continues with the next number; a stray endpoint alone gives nothing.
    EXPECT_EQ(segment_tokens(assembler, Tokens{endpoint()}), std::vector<LineChange>{});
    EXPECT_EQ(whole(held, segment_tokens(assembler, Tokens{spoken("Right.")})), Lines{line(1, "Right.", true)});
}

// A line that ends in a long run of settled blanks: each reply's change carries what the reply
// changed, not the run again, whether a provisional word follows the run or not.
TEST(SegmentTokens, ARunOfBlanksIsNotSentAgainWithEveryReply) {
    // A 100 000-byte run makes any resending plain in the append sizes below. After this first
    // reply the receiver shows only Hello, because trailing blanks are trimmed.
    const std::string run(100'000, ' ');
    LineAssembler assembler;
    HeldLines held;
    (void)whole(held, segment_tokens(assembler, Tokens{spoken("Hello"), spoken(run)}));
    struct Row {
        const char* what;
        Tokens reply;
        std::size_t most_appended;  // bytes of the change's spoken text
        std::string shown;          // the line's text as the receiver holds it afterwards
    };
    // most_appended is an upper bound. In the second row the receiver still shows Hello, so the
    // run, two settled blanks and "and" must all be sent: 100 000 + 2 + 3 bytes. In the third row
    // only the new blank and "and" are needed: 1 + 3. When the word goes, the text trims back to
    // Hello, so the next word needs the run again with four blanks and "so".
    const Row rows[] = {
        {"one more blank", {spoken(" ")}, 0, "Hello"},
        {"a word after the run, the run sent once", {spoken(" "), heard("and")}, run.size() + 2 + 3,
         "Hello" + run + "  and"},
        {"one more blank before the same word", {spoken(" "), heard("and")}, 1 + 3, "Hello" + run + "   and"},
        {"the word goes", {spoken(" ")}, 0, "Hello"},
        {"a new word sends the run again", {heard("so")}, run.size() + 4 + 2, "Hello" + run + "    so"},
        {"a settled word", {spoken("done")}, 4, "Hello" + run + "    done"},
    };
    for (const Row& row : rows) {
        const std::vector<LineChange> changes = segment_tokens(assembler, row.reply);
        ASSERT_EQ(changes.size(), 1u) << row.what;
        EXPECT_LE(changes[0].text.append.size(), row.most_appended) << row.what;
        EXPECT_EQ(held.apply(changes[0]).text, row.shown) << row.what;
    }
}

TEST(SentenceEnd, MatchesOnlyAtTheEndOfTheText) {
    // Pins the pattern's length as written, so any edit to the pattern fails here before the
    // behaviour rows.
    EXPECT_EQ(SENTENCE_END_PATTERN.size(), 41u);
    struct Row {
        const char* text;
        bool ends;
    };
    // Closing brackets, quotes and blanks after a mark still count as an end. A colon, words after
    // the mark, or a newline followed by text do not, and the empty text never matches.
    for (const Row& row : {Row{"Hello.", true}, Row{"Really?  ", true}, Row{"끝났어요。", true}, Row{"좋아！", true},
                           Row{"그래？」", true}, Row{"Well\u2026", true}, Row{"Wow!\u201d\u00a0", true},
                           Row{"(yes.)", true}, Row{"a [b.]", true}, Row{"It's 'done.'", true},
                           Row{"Note:", false}, Row{"Hi.\")", false}, Row{"Done. And", false},
                           Row{"First.\nSecond", false}, Row{"", false}}) {
        EXPECT_EQ(SENTENCE_END.matches(row.text), row.ends) << row.text;
    }
    // Only the end of the text is searched; the answer is the one a search of the whole text gives.
    const text::Regex whole(SENTENCE_END_PATTERN);
    // Mixes sentence marks, closing marks, several kinds of blank and letters, so that random
    // strings reach the end-of-text cases.
    const std::string pieces[] = {".", "?", "…", "。", "\"", "」", ")", " ", "\u3000", "\n", "a", "가", "\u0085"};
    // The fixed seed gives the same 20 000 strings on every run, so a failure repeats.
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        // Strings have zero to five pieces, so the empty string is among them.
        for (int n = static_cast<int>(random() % 6); n > 0; --n) s += pieces[random() % std::size(pieces)];
        ASSERT_EQ(SENTENCE_END.matches(s), whole.search(s)) << s;
    }
}

// The assembly as it was when every reply copied the open line whole: the plain form that the
// changes must reproduce.
struct WholeCopyAssembler {
    std::string text, translation;
    std::optional<std::string> language, speaker;
    std::uint64_t line = 0;
    bool original_status = false;

    static std::string joined(const std::string& head, const std::string& tail) {
        // Drops leading blanks of the held text, or of the pending text when nothing is held, then
        // trims the whole. Example: joined("", " so we") gives "so we", and joined("Hello", "   ")
        // gives "Hello".
        return std::string(text::trim(text::trim_start(head).empty() ? std::string(text::trim_start(tail))
                                                                      : std::string(text::trim_start(head)) + tail));
    }
    void make(Lines& out, const std::string& t, const std::string& tr, bool final, const std::optional<std::string>& lang,
              const std::optional<std::string>& who) {
        // Held language and speaker win over the pending token's own.
        TranscriptLine l{joined(text, t), joined(translation, tr), language ? language : lang, speaker ? speaker : who,
                         line, false, false, final};
        l.settled = !l.translation.empty() || original_status;
        out.push_back(std::move(l));
    }
    // Emits the held line as final with nothing pending, then resets every field but the number,
    // which moves on by one.
    void flush(Lines& out) {
        make(out, "", "", true, std::nullopt, std::nullopt);
        *this = WholeCopyAssembler{{}, {}, {}, {}, line + 1, false};
    }
    Lines feed(const Tokens& tokens) {
        Lines out;
        std::string pt, ptr;
        std::optional<std::string> plang, pwho;
        bool end = false;
        for (const SonioxToken& k : tokens) {
            // Empty or missing texts are skipped first, so they can change neither speaker nor
            // language.
            if (!k.text || k.text->empty()) continue;
            if (*k.text == "<end>" || *k.text == "<fin>") {
                // An endpoint only marks the reply. Closing is decided after the whole reply is
                // read.
                end = true;
            } else if (k.is_final.value_or(false) && k.translation_status != "translation") {
                // A settled token with another speaker or language closes the held line first. An
                // absent value differs from a present one, and an empty line is never closed here.
                if (!text.empty() && (k.language != language || k.speaker != speaker)) flush(out);
                language = k.language;
                speaker = k.speaker;
                text += *k.text;
                // Follows the latest settled original token, so a later token without status
                // clears it.
                original_status = k.translation_status == "original";
            } else if (k.is_final.value_or(false)) {
                // A translation fills language and speaker only when no original token has set
                // them.
                if (!language) language = k.source_language;
                if (!speaker) speaker = k.speaker;
                translation += *k.text;
            } else if (k.translation_status != "translation") {
                pt += *k.text;
                // Pending text takes its language and speaker from the first pending token that
                // has one.
                if (!plang) plang = k.language;
                if (!pwho) pwho = k.speaker;
            } else {
                ptr += *k.text;
            }
        }
        const bool pending = !pt.empty() || !ptr.empty();
        // A line with a translation, or awaiting one, is judged by its translation. For example,
        // 안녕하세요. with status original stays open at an endpoint, because its translation is still
        // empty.
        const std::string& judged = original_status || !translation.empty() ? translation : text;
        // An endpoint closes a nonempty judged line at once. A sentence end closes it only when
        // nothing is pending. Pending text after a close opens the next number as an open line.
        if (!judged.empty() && (end || (!pending && SENTENCE_END.matches(judged)))) {
            flush(out);
            if (pending) make(out, pt, ptr, false, plang, pwho);
        } else if (!text.empty() || !translation.empty() || pending) {
            make(out, pt, ptr, false, plang, pwho);
        }
        return out;
    }
};

TEST(SegmentTokens, ChangesGiveTheLinesOfTheWholeCopyOnRandomReplies) {
    const char* pieces[] = {"Hi", " there", " ", "  ", "\u3000", "\n", ".", "?", "\u201d", "안녕", " 하세요", "。",
                            "<end>", "<fin>", "", "a b", " x "};
    const Text languages[] = {"en", "ko", std::nullopt};
    const Text speakers[] = {"1", "2", std::nullopt};
    // translation appears twice, so about half the tokens are translations.
    const Text statuses[] = {"original", "translation", std::nullopt, "translation"};
    // Runs of white space, settled one or many at a time, around and after the words.
    const char* blanks[] = {" ", "   ", "\u3000", "\n \t", "                ", "\u3000 \u00a0"};
    std::mt19937 random(22);
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    for (int stream = 0; stream < 600; ++stream) {
        LineAssembler assembler;
        WholeCopyAssembler reference;
        HeldLines held;
        // Most streams keep one speaker and language, so that lines grow long.
        const bool steady = stream % 2 == 0;
        for (int r = 0; r < 60; ++r) {
            Tokens reply;
            for (int n = static_cast<int>(random() % 7); n > 0; --n) {
                // About two tokens in three are final. One in five then loses is_final entirely,
                // which reads as not final.
                const bool final = random() % 3 != 0;
                // Every third stream is mostly blanks, so that lines end in long runs of them.
                std::string piece = stream % 3 == 1 && random() % 4 != 0 ? pick(blanks) : pick(pieces);
                // In steady streams three in four sentence marks and <end> pieces become a word,
                // so lines rarely close.
                if (steady && (piece == "." || piece == "?" || piece == "。" || piece == "<end>") && random() % 4 != 0)
                    piece = " word";
                reply.push_back(token(piece, random() % 5 == 0 ? std::nullopt : std::optional<bool>(final),
                                      pick(statuses), steady ? Text("en") : pick(languages), pick(languages),
                                      steady ? Text("1") : pick(speakers)));
            }
            ASSERT_EQ(whole(held, segment_tokens(assembler, reply)), reference.feed(reply))
                << "stream " << stream << " reply " << r;
        }
        // A stream that ends with held text is flushed both ways, and the final lines must match
        // too.
        if (!assembler.text.empty() || !assembler.translation.empty()) {
            std::vector<LineChange> out;
            flush_pending_line(assembler, out);
            Lines expected;
            reference.flush(expected);
            ASSERT_EQ(whole(held, out), expected) << "stream " << stream;
        }
    }
}

}  // namespace
}  // namespace mirevox
