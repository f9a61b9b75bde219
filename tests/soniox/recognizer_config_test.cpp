/*
 * Checks the text of the start request that start_request_text builds from a recognizer_config and
 * a key. The request is compact JSON with sorted members, and the language hints and the two-way
 * translation come from the two languages. The key is passed on each call and never kept in the
 * config.
 */
#include "src/soniox/recognizer_config.h"

#include <gtest/gtest.h>

namespace mirevox {
namespace {

// kFixedHead and kFixedMiddle hold the members that do not depend on the languages; every
// expectation puts language_hints between them and the translation object after them.
const std::string kFixedHead =
    R"({"api_key":"k-1","audio_format":"pcm_s16le","enable_endpoint_detection":true,)"
    R"("enable_language_identification":true,"enable_speaker_diarization":true,)";
const std::string kFixedMiddle = R"("model":"stt-rt-v5","num_channels":1,"sample_rate":24000,)";

TEST(StartRequest, IsCompactAndSortedWithTheKeyFirst) {
    // The hints come out sorted ("en" before "ko"), while the translation keeps the first argument
    // as language_a and the second as language_b.
    EXPECT_EQ(start_request_text(recognizer_config("ko", "en"), "k-1"),
              kFixedHead + R"("language_hints":["en","ko"],)" + kFixedMiddle +
                  R"("translation":{"language_a":"ko","language_b":"en","type":"two_way"}})");
}

TEST(StartRequest, HintsAndTranslationFollowTheLanguages) {
    struct Row {
        const char* mine;
        const char* other;
        const char* hints;  // the member as written, empty when left out
        const char* translation;
    };
    // The rows as traced: "zh-tw" becomes "zh"; the same language twice gives one hint; an empty
    // language is left out of the hints but stays "" in the translation; two empty languages drop
    // language_hints entirely; "fil" becomes "tl"; "zh-TW" in upper case is kept whole.
    for (const Row& row : {
             Row{"zh-tw", "en", R"("language_hints":["en","zh"],)", R"({"language_a":"zh","language_b":"en")"},
             Row{"zh-tw", "zh", R"("language_hints":["zh"],)", R"({"language_a":"zh","language_b":"zh")"},
             Row{"", "ja", R"("language_hints":["ja"],)", R"({"language_a":"","language_b":"ja")"},
             Row{"", "", "", R"({"language_a":"","language_b":"")"},
             Row{"zh-TW", "fil", R"("language_hints":["tl","zh-TW"],)", R"({"language_a":"zh-TW","language_b":"tl")"},
             Row{"fil", "fil", R"("language_hints":["tl"],)", R"({"language_a":"tl","language_b":"tl")"},
         }) {
        EXPECT_EQ(start_request_text(recognizer_config(row.mine, row.other), "k-1"),
                  kFixedHead + row.hints + kFixedMiddle + R"("translation":)" + row.translation +
                      R"(,"type":"two_way"}})")
            << row.mine << " / " << row.other;
    }
}

TEST(StartRequest, EachConnectionGetsItsOwnKeyOnTheSameConfig) {
    const RecognizerConfig config = recognizer_config("ko", "en");
    const std::string first = start_request_text(config, "first");
    // A quote in the key must come out escaped as \" inside the JSON string.
    const std::string second = start_request_text(config, "se\"cond");
    EXPECT_EQ(first.rfind(R"({"api_key":"first",)", 0), 0u);
    EXPECT_EQ(second.rfind(R"({"api_key":"se\"cond",)", 0), 0u);
    // The config itself holds no api_key, so one config serves every connection, each with its own
    // key.
    EXPECT_FALSE(config.contains("api_key"));
}

}  // namespace
}  // namespace mirevox
