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
    auto v = parse(" \t\r\n{\"i\":1,\"f\":1.0,\"u\":18446744073709551615,\"s\":\"한\"} \n");
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_TRUE((*v)["i"].is_number_integer());
    EXPECT_TRUE((*v)["f"].is_number_float());
    EXPECT_TRUE((*v)["u"].is_number_unsigned());
    EXPECT_EQ((*v)["s"], "한");
    EXPECT_TRUE(parse("\xEF\xBB\xBF[]", {.allow_bom = true}).ok());
}

TEST(JsonWriter, CompactSortedAndUtf8AsIs) {
    Value v = Value::object();
    v["who"] = "them";
    v["text"] = "안녕 \"x\"\n";
    v["ko"] = "\\";
    EXPECT_EQ(write(v), "{\"ko\":\"\\\\\",\"text\":\"안녕 \\\"x\\\"\\n\",\"who\":\"them\"}");
    EXPECT_EQ(quote("a\x01"), "\"a\\u0001\"");
    EXPECT_EQ(quote("\xFF"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace mirevox::json
