/*
 * Table tests for the term helpers: extract_terms lowercases text and splits it into terms,
 * dropping one-character words and breaking at characters such as "_" and "'", while term_matches
 * finds a name in a text only where the match has a boundary on each side. Each failing case
 * prints its input.
 */
#include <gtest/gtest.h>

#include "src/knowledge/terms.h"

namespace mirevox {
namespace {

using Texts = std::vector<std::string>;

TEST(Terms, ExtractTerms) {
    struct Case {
        std::string text;
        Texts terms;
    } cases[] = {
        {"HB-200 가격은 얼마?", {"hb-200", "가격은", "얼마"}},
        {"a b c 가 1", {}},
        {"the end.", {"the", "end."}},
        {"rev2.0-beta", {"rev2.0-beta"}},
        {"-abc", {"abc"}},
        {"snake_case", {"snake", "case"}},
        {"don't", {"don"}},
        {"Price price PRICE", {"price", "price", "price"}},
        {"a.b x-", {"a.b", "x-"}},
        {"ΣΟΦΟΣ Ⅻ٣٤", {"σοφος", "ⅻ٣٤"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_terms(c.text), c.terms) << c.text;
    // The stepper skips the one-letter "x" just as extract_terms does, and once it runs out, each
    // further call keeps giving nullopt.
    WordTokens tokens("x ab");
    EXPECT_EQ(tokens.word_tokens_next(), "ab");
    EXPECT_EQ(tokens.word_tokens_next(), std::nullopt);
    EXPECT_EQ(tokens.word_tokens_next(), std::nullopt);
}

TEST(Terms, TermMatches) {
    struct Case {
        std::string text, name;
        bool found;
    } cases[] = {
        {"price of hb-200 today", "HB-200", true},
        {"xhb-200", "hb-200", false},
        {"hb-2000", "hb-200", false},
        {"hb-200은", "hb-200", true},
        {"(hb-200)", "hb-200", true},
        {"hb-200x hb-200", "hb-200", true},  // a later occurrence may have the boundaries
        {"our sales plan.", "Sales Plan", true},
        {"sales planning", "sales plan", false},
        {"HB-200", "hb-200", false},
        {"a a", "A", false},
        {"가가", "가", false},
        {"가격표를 보내 주세요", "가격", true},
        {"xa+by", "A+B", true},
        {"v1.2", "v1.2", true},
        {"v1x2", "v1.2", false},  // "." is a dot, not any character
        {"", "ab", false},
        {"ab \xFF", "ab", false},  // a text the boundary pattern cannot match
        {"ab \xFF", "ab_", false},
        {"x_ab_ \xFF", "ab_", true},
    };
    // The name is lowercased but the text is not, so "HB-200" written in the text misses the name
    // "hb-200".
    for (const auto& c : cases) EXPECT_EQ(term_matches(c.text, c.name), c.found) << c.text << " / " << c.name;
}

}  // namespace
}  // namespace mirevox
