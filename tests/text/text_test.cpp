/*
 * Checks the text helpers and the regex wrapper on UTF-8 input. White space follows Unicode's
 * definition. Trimming, lower-casing, counting and prefix-taking treat ill-formed bytes as content
 * that is neither white space nor changed. A randomized test holds the backward end-trim to a
 * forward walk, scalar by scalar. The regex tests cover Unicode classes, byte-offset results,
 * ill-formed input reported as no match, and one Regex shared by eight threads.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include <unicode/utf8.h>
#include <thread>
#include <vector>

#include "src/text/regex.h"
#include "src/text/text.h"

namespace mirevox::text {
namespace {

TEST(Text, WhiteSpaceIsUnicodeWhiteSpace) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                       U'\u2007', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    // Zero-width and byte-order characters are not white space, and neither is a value one past
    // the last Unicode code point.
    for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u180E', U'가', char32_t{0x110000}})
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceIncludingNbsp) {
    // Each case gives the input, then the expected results of trim, trim_start and trim_end;
    // ill-formed bytes stay in place, and the white space on either side of them is still trimmed.
    struct Case {
        std::string in, both, start, end;
    } cases[] = {
        {"", "", "", ""},
        {" \t\n", "", "", ""},
        {"\u00A0\u3000 가나 \u00A0", "가나", "가나 \u00A0", "\u00A0\u3000 가나"},
        {"a b", "a b", "a b", "a b"},
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
        {" \xFF ", "\xFF", "\xFF ", " \xFF"},  // an ill-formed byte is not white space
        {"a\xE2\x80 ", "a\xE2\x80", "a\xE2\x80 ", "a\xE2\x80"},          // a cut-off scalar neither
        {"\x80\x80\x80\x80\u3000", "\x80\x80\x80\x80", "\x80\x80\x80\x80\u3000", "\x80\x80\x80\x80"},
        {"\xE3\u3000", "\xE3", "\xE3\u3000", "\xE3"},
    };
    // The cases with a stray lead byte just before white space check that the white space is still
    // removed and not taken as the tail of that byte's scalar.
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.in), c.both) << c.in;
        EXPECT_EQ(trim_start(c.in), c.start) << c.in;
        EXPECT_EQ(trim_end(c.in), c.end) << c.in;
    }
}

TEST(Text, TrimEndFromTheBackAgreesWithAWalkFromTheFront) {
    // The end is trimmed walking backwards; a walk from the front, scalar by scalar, is the rule.
    auto walked = [](std::string_view s) {
        // end is the byte just past the last scalar that is ill-formed or not white space, so
        // everything after it is trailing white space.
        std::size_t end = 0, i = 0;
        while (i < s.size()) {
            int32_t pos = static_cast<int32_t>(i);
            UChar32 c = 0;
            // U8_NEXT reads one scalar at pos, moves pos past it and sets c negative for
            // ill-formed bytes, which then count as content, as in trim_end.
            U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
            i = static_cast<std::size_t>(pos);
            if (c < 0 || !is_white_space(static_cast<char32_t>(c))) end = i;
        }
        return s.substr(0, end);
    };
    // The pieces mix white space, letters and fragments of sequences, so random joins put cut-off
    // scalars next to white space, the cases a backward walk can misread.
    const std::string pieces[] = {" ", "\u3000", "\u00A0", "\u2000", "a", "가", "\x80", "\xE2", "\xE2\x80",
                                  "\xF0\x9F", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\u0085"};
    // A fixed seed gives every run the same 20000 strings; each has 0 to 6 pieces, as random() % 7
    // ranges over 0..6.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int n = static_cast<int>(random() % 7); n > 0; --n) s += pieces[random() % std::size(pieces)];
        // ASSERT stops at the first mismatch and prints the string with its bytes escaped.
        ASSERT_EQ(trim_end(s), walked(s)) << ::testing::PrintToString(s);
    }
}

TEST(Text, LowerCaseIsFullMappingInRootLocale) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Hello WORLD 123", "hello world 123"},
        {"İstanbul", "i\u0307stanbul"},  // full mapping: dotted capital I becomes i + combining dot
        {"ΣΟΦΟΣ", "σοφος"},               // final sigma by context
        {"ÄÖÜ Straße", "äöü straße"},
        {"한국어 ABC", "한국어 abc"},
        {"Ａ", "ａ"},
        {"A\xFF" "B\xC0\xAF" "C", "a\xFF" "b\xC0\xAF" "c"},  // ill-formed bytes stay as they are
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(Text, StrictUtf8) {
    for (std::string ok : {"", "abc", "가나다", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"})
        EXPECT_TRUE(is_valid_utf8(ok)) << ok;
    // None of these may pass strict checking; a sequence cut short at the end fails just as a bad
    // byte at the start does.
    for (std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE2\x82",
                            "a\x80", "\xF0\x9F\x98"})
        EXPECT_FALSE(is_valid_utf8(bad));
}

TEST(Text, CountsAndPrefixes) {
    const std::string s = "a가\xF0\x9F\x98\x80" "b";  // 4 scalars, 5 UTF-16 units
    EXPECT_EQ(scalar_count(s), 4u);
    EXPECT_EQ(utf16_count(s), 5u);
    EXPECT_EQ(take_scalars(s, 0), "");
    // take_scalars counts whole scalars: 2 gives "a" (1 byte) plus 가 (3 bytes), and a count past
    // the end returns the whole string.
    EXPECT_EQ(take_scalars(s, 2), "a가");
    EXPECT_EQ(take_scalars(s, 3), "a가\xF0\x9F\x98\x80");
    EXPECT_EQ(take_scalars(s, 99), s);
    // take_utf16 counts UTF-16 units: a and 가 take one each and the four-byte scalar two, so a
    // limit of 3 stops before it rather than split it.
    EXPECT_EQ(take_utf16(s, 2), "a가");
    EXPECT_EQ(take_utf16(s, 3), "a가");  // the surrogate pair does not fit whole
    EXPECT_EQ(take_utf16(s, 4), "a가\xF0\x9F\x98\x80");
    EXPECT_EQ(take_utf16(s, 99), s);
}

TEST(Regex, UnicodePropertiesAndEndOfText) {
    // A term starts with a letter or digit and may go on with letters, digits, dots and hyphens.
    Regex term(R"([\p{L}\p{N}][\p{L}\p{N}.\-]*)");
    std::string s = "—한국어, v1.2-beta!";
    // find returns the byte offsets [first, second) of the match; the leading dash is no letter,
    // so the first match begins after it.
    auto m = term.find(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(s.substr(m->first, m->second - m->first), "한국어");
    // The search resumes at the previous match's end; the comma and space are skipped, and "!"
    // ends the second term.
    m = term.find(s, m->second);
    ASSERT_TRUE(m);
    EXPECT_EQ(s.substr(m->first, m->second - m->first), "v1.2-beta");
    EXPECT_FALSE(term.find(s, m->second));
    // A start past the end of the text gives no match and does not fail.
    EXPECT_FALSE(term.find(s, s.size() + 1));

    Regex end("a$");
    EXPECT_TRUE(end.search("xa"));
    EXPECT_FALSE(end.search("xa\n"));  // "$" is only the end of the text
    // \b treats é as a word character, so "cafés" has no boundary right after é.
    Regex word(R"(\bcafé\b)");
    EXPECT_TRUE(word.search("un café noir"));
    EXPECT_FALSE(word.search("cafés"));
}

TEST(Regex, MatchErrorIsNoMatch) {
    Regex any(".");
    // A string holding an ill-formed byte gives no match at all, even though "." could match its
    // leading letters.
    EXPECT_FALSE(any.search("abc\xFF"));
    EXPECT_FALSE(any.find("\xC0\xAF", 0));
    EXPECT_FALSE(any.search(""));
    // Starting at byte 3, just past the three bytes of 가, the match is the single byte 'a' at [3,
    // 4).
    EXPECT_EQ(any.find_in_valid("가a", 3), (std::pair<std::size_t, std::size_t>{3, 4}));
}

TEST(Regex, SharedAcrossThreads) {
    Regex term(R"([\p{L}\p{N}]+)");
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of counts, so the Regex is all the threads share.
    std::vector<int> counts(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::string s;
            // 200 copies of two words give 400 matches per thread.
            for (int i = 0; i < 200; ++i) s += "단어 word ";
            // The first search uses find, and each later one uses find_in_valid from the previous
            // match's end.
            for (auto m = term.find(s); m; m = term.find_in_valid(s, m->second)) ++counts[t];
        });
    for (auto& th : threads) th.join();
    for (int c : counts) EXPECT_EQ(c, 400);
}

}  // namespace
}  // namespace mirevox::text
