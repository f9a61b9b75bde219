/*
 * Tests the strict parse and the compact write of mirevox::json. parse refuses repeated members,
 * byte-order marks unless allowed, trailing text, empty input, bad UTF-8, trailing commas, text
 * after a NUL, and nesting past kMaxDepth. It keeps integer, float and unsigned numbers apart.
 * repeated_member_unreadable narrows the repeated-member failure to the affected value. write
 * sorts keys and leaves UTF-8 untouched.
 */
#include "src/records/json.h"

#include <gtest/gtest.h>

namespace mirevox::json {
namespace {

TEST(StrictJson, RejectsWhatTheLenientParserWouldTake) {
    const char* bad[] = {
        "{\"a\":1,\"a\":1}",          // a repeated member, even with equal values
        "{\"x\":{\"b\":1,\"b\":2}}",  // also deep inside
        "\xEF\xBB\xBF{}",             // byte-order mark
        "{} x",                       // trailing text
        "",                           // nothing at all
        "{\"a\":\"\xC3\x28\"}",       // invalid UTF-8 in a string
        "[1,]",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(parse(text).ok()) << text;
    }
}

TEST(StrictJson, AcceptsWhiteSpaceAroundAndKeepsNumberKinds) {
    // 18446744073709551615 is the largest 64-bit unsigned value, so it must stay unsigned rather
    // than fail or become a float.
    auto v = parse(" \t\r\n{\"i\":1,\"f\":1.0,\"u\":18446744073709551615,\"s\":\"한\"} \n");
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_TRUE((*v)["i"].is_number_integer());
    EXPECT_TRUE((*v)["f"].is_number_float());
    EXPECT_TRUE((*v)["u"].is_number_unsigned());
    EXPECT_EQ((*v)["s"], "한");
    // allow_bom lifts only the byte-order-mark rule.
    EXPECT_TRUE(parse("\xEF\xBB\xBF[]", {.allow_bom = true}).ok());
}

TEST(StrictJson, RefusesTextAfterANulByteAndNestingBeyondTheLimit) {
    // Even a lone NUL after a complete value fails the text.
    EXPECT_FALSE(parse(std::string("{\"a\":1}") + '\0' + "more").ok());
    EXPECT_FALSE(parse(std::string("{\"a\":1}") + '\0').ok());
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Exactly kMaxDepth brackets pass; one more opening bracket fails.
    EXPECT_TRUE(parse(nested(kMaxDepth)).ok());
    EXPECT_FALSE(parse(nested(kMaxDepth + 1)).ok());
    // Far deeper text is refused without exhausting the stack (the value is never built).
    EXPECT_FALSE(parse(nested(300000)).ok());
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    // 100000 nested objects reach the same depth limit through objects rather than arrays.
    EXPECT_FALSE(parse(objects + "1" + std::string(100000, '}')).ok());
}

// The three "id" members collapse into one discarded value, leaving "id" and "keep" (size 2); the
// repeated "t" spoils keep[0] only.
TEST(StrictJson, RepeatedMemberCanSpoilOnlyItsOwnValue) {
    auto v = parse(R"({"id":1,"id":{"x":[1,{"y":2}]},"keep":[{"t":"a","t":"b"},{"t":"c"}],"id":3})",
                   {.repeated_member_unreadable = true});
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_TRUE((*v)["id"].is_discarded());
    EXPECT_TRUE((*v)["keep"][0]["t"].is_discarded());
    EXPECT_EQ((*v)["keep"][1]["t"], "c");
    EXPECT_EQ(v->size(), 2u);
    // The other errors still fail the whole text.
    EXPECT_FALSE(parse(R"({"a":1,"a":2} x)", {.repeated_member_unreadable = true}).ok());
}

TEST(JsonWriter, CompactSortedAndUtf8AsIs) {
    Value v = Value::object();
    v["who"] = "them";
    v["text"] = "안녕 \"x\"\n";
    v["ko"] = "\\";
    // Keys come out sorted, with backslash, quote and newline escaped and Hangul written as raw
    // UTF-8.
    EXPECT_EQ(write(v), "{\"ko\":\"\\\\\",\"text\":\"안녕 \\\"x\\\"\\n\",\"who\":\"them\"}");
    EXPECT_EQ(quote("a\x01"), "\"a\\u0001\"");
    EXPECT_EQ(quote("\xFF"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace mirevox::json
