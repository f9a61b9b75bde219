#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/state/languages.h"
#include "src/state/shared_state.h"

namespace mirevox {
namespace {

TEST(Languages, NamesEveryCodeExactlyAndUnknownCodesAsThemselves) {
    EXPECT_EQ(LANGUAGES.size(), 31u);
    EXPECT_EQ(language_name("en"), "영어");
    EXPECT_EQ(language_name("zh-tw"), "중국어(번체)");
    EXPECT_EQ(language_name("hu"), "헝가리어");
    EXPECT_EQ(language_name("EN"), "EN");
    EXPECT_EQ(language_name("zh-TW"), "zh-TW");
    EXPECT_EQ(language_name(""), "");
}

TEST(Languages, PickersOfferThirtyRowsWithoutZhTw) {
    const auto rows = language_options();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], (LanguageOption{"ko", "한국어", ""}));
    EXPECT_EQ(rows[1], (LanguageOption{"en", "영어", "English"}));
    EXPECT_EQ(rows[3].code, "zh");
    EXPECT_EQ(rows[4], (LanguageOption{"vi", "베트남어", "Tiếng Việt"}));
    EXPECT_EQ(rows[29], (LanguageOption{"hu", "헝가리어", "Magyar"}));
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].native_name.empty()) << rows[i].code;

    const auto all = language_rows(LANGUAGES, true);
    ASSERT_EQ(all.size(), 31u);
    EXPECT_EQ(all[4], (LanguageOption{"zh-tw", "중국어(번체)", "繁體中文"}));

    LanguageCursor cursor = std::span(LANGUAGES).subspan(30);
    EXPECT_EQ(next_language_row(cursor, false)->code, "hu");
    EXPECT_EQ(next_language_row(cursor, false), std::nullopt);
}

// The code sent to the speech service for a language is the one it reports for the lines it hears
// in it, so the user's own lines are recognised by the same row of the table.
TEST(Languages, TheServiceCodeGoesOutInTheRequestAndJudgesWhoseLineItIs) {
    struct Case {
        const char* my_lang;
        const char* sent;                       // service_language(my_lang)
        std::optional<std::string> heard;       // a line's language as the service reports it
        bool mine;
    } cases[] = {
        {"ko", "ko", "ko", true},
        {"en", "en", "en", true},
        {"fil", "tl", "tl", true},
        {"fil", "tl", "fil", false},  // the service never reports the table's own code for it
        {"zh-tw", "zh", "zh", true},
        {"zh-tw", "zh", "zh-tw", false},
        {"zh", "zh", "zh", true},
        {"ko", "ko", "tl", false},
        {"ko", "ko", std::nullopt, false},
        {"zh-TW", "zh-TW", "zh", false},  // not a code of the table: as it stands, in any case
        {"tl", "tl", "tl", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service_language(c.my_lang), c.sent) << c.my_lang;
        EXPECT_EQ(is_mine(c.heard, c.my_lang), c.mine) << c.my_lang << " / " << c.heard.value_or("(none)");
    }
    // Only Chinese (traditional) and Filipino go by another code.
    for (const Language& l : LANGUAGES) {
        if (l.code != "zh-tw" && l.code != "fil") {
            EXPECT_EQ(l.service_code, l.code);
        }
        EXPECT_TRUE(is_mine(std::string(l.service_code), l.code)) << l.code;
    }
}

TEST(SharedStateRecord, StartsEmptyButForTheSettings) {
    Prefs p{std::nullopt, "ja", "C:\\notes", 7};
    auto state = std::make_shared<SharedState>(p);
    auto s = state->lock();
    EXPECT_EQ(s->prefs, p);
    EXPECT_TRUE(s->meetings.empty());
    EXPECT_TRUE(s->transcript.empty());
    EXPECT_FALSE(s->account || s->tenant_id || s->current_event || s->session_started || s->last_transcript_change);
    EXPECT_FALSE(s->note_index || s->session);
    EXPECT_EQ(s->session_count, 0u);
    EXPECT_FALSE(s->is_talk);
}

TEST(SharedStateRecord, AHolderLeavingByAnExceptionPoisonsEveryLaterLock) {
    SharedState state(Prefs{});
    {
        auto s = state.lock();
        s->session_count = 1;
    }
    EXPECT_EQ(state.lock()->session_count, 1u);  // a normal release leaves it usable
    try {
        auto s = state.lock();
        s->session_count = 2;
        throw std::runtime_error("half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(state.lock(), PoisonedLock);
    EXPECT_THROW(state.lock(), PoisonedLock);  // nobody clears the mark
}

TEST(SharedStateRecord, ALockTakenWhileAnotherExceptionIsInFlightIsNotBlamed) {
    SharedState state(Prefs{});
    try {
        throw std::runtime_error("elsewhere");
    } catch (const std::runtime_error&) {
        auto s = state.lock();  // inside a handler: this holder itself leaves normally
        s->is_talk = true;
    }
    EXPECT_TRUE(state.lock()->is_talk);
}

TEST(LoginTaskCellProtocol, NewTaskReplacesAndAbortsTheOlderOne) {
    LoginTaskCell cell;
    std::vector<std::string> aborted;
    cell.cancel();  // never started: nothing happens
    cell.replace([&] { aborted.push_back("first"); });
    EXPECT_TRUE(aborted.empty());
    cell.replace([&] { aborted.push_back("second"); });
    EXPECT_EQ(aborted, std::vector<std::string>{"first"});
    cell.cancel();
    EXPECT_EQ(aborted, (std::vector<std::string>{"first", "second"}));
    cell.cancel();  // the cell was left empty
    EXPECT_EQ(aborted.size(), 2u);
}

}  // namespace
}  // namespace mirevox
