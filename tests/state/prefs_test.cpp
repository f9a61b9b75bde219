/*
 * Tests how the settings record is parsed, written out, located and kept on disk. The pure tests
 * check two things: read_prefs accepts either an object or a four-value array and rejects the
 * whole text for any single bad value, and prefs_text writes compact JSON in field order with
 * nulls. The PrefsFile fixture points XDG_CONFIG_HOME at a fresh temporary folder in SetUp and
 * restores it in TearDown, so prefs_path, load_prefs and save_prefs only touch that folder. The
 * file tests show that any fault, a non-file or a missing user folder gives Prefs{}, and that a
 * save replaces the file without leaving extra entries.
 */
#include "src/state/prefs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/not_a_file.h"

namespace mirevox {
namespace {

namespace fs = std::filesystem;

// Takes the optionals by value and moves them in, so string literals and std::nullopt convert at
// the call; the order is their, mine, vault, layout.
Prefs prefs(std::optional<std::string> their, std::optional<std::string> mine, std::optional<std::string> vault,
            std::optional<std::int32_t> layout) {
    return Prefs{std::move(their), std::move(mine), std::move(vault), layout};
}

TEST(ReadPrefs, AcceptsObjectOrFourValueArray) {
    // These cases show the following rules. A missing key and an explicit null both give nullopt.
    // Unknown keys are skipped, even nested ones. Keys match case-sensitively, so "My_Lang" gives
    // an all-empty record. Surrounding whitespace is allowed. INT32_MIN and INT32_MAX are accepted
    // exactly.
    struct Case {
        std::string text;
        Prefs expected;
    } cases[] = {
        {R"({"my_lang":"ja"})", prefs(std::nullopt, "ja", std::nullopt, std::nullopt)},
        {R"({"their_lang":null,"talk_layout":1})", prefs(std::nullopt, std::nullopt, std::nullopt, 1)},
        {R"({"theme":{"dark":[true]},"my_lang":"ja"})", prefs(std::nullopt, "ja", std::nullopt, std::nullopt)},
        {R"(["ja","ko",null,1])", prefs("ja", "ko", std::nullopt, 1)},
        {" \t\r\n{\"talk_layout\":-2147483648}\r\n", prefs(std::nullopt, std::nullopt, std::nullopt, INT32_MIN)},
        {R"({"talk_layout":2147483647,"vault":""})", prefs(std::nullopt, std::nullopt, "", INT32_MAX)},
        {R"({"My_Lang":"ja"})", Prefs{}},
    };
    for (const auto& c : cases) {
        auto r = read_prefs(c.text);
        // ASSERT ends the test at the first failing case, so *r is never dereferenced on an error
        // result.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
}

TEST(ReadPrefs, RejectsTheWholeFileForOneBadValue) {
    // Each text breaks one rule, and the whole text is refused. The rules are: layout must be a
    // plain integer, so 1.0, 1e0 and "1" fail. Layout must fit int32, so 2147483648 = INT32_MAX+1
    // and -2147483649 fail. Keys may not repeat. Each value must have the right type. Nothing may
    // follow the value. The top level must be an object or an array of exactly four.
    const char* bad[] = {
        R"({"talk_layout":1.0})",
        R"({"talk_layout":1e0})",
        R"({"talk_layout":"1"})",
        R"({"talk_layout":4294967296})",
        R"({"talk_layout":2147483648})",
        R"({"talk_layout":-2147483649})",
        R"({"their_lang":"en","their_lang":"en"})",
        R"({"my_lang":true})",
        R"({"vault":5,"my_lang":"ja"})",
        "\xEF\xBB\xBF{}",
        "{} x",
        "{}{}",
        "",
        "null",
        R"("ja")",
        R"(["ja","ko",null])",
        R"(["ja","ko",null,1,0])",
        R"(["ja","ko",null,"1"])",
        "{\"vault\":\"\xC3\x28\"}",
    };
    for (const char* text : bad) EXPECT_FALSE(read_prefs(text).ok()) << text;
}

TEST(PrefsText, CompactInFieldOrderWithNulls) {
    // No spaces are written and absent fields appear as null. The third case shows that backslash,
    // quote and newline are escaped while Hangul is written as it is.
    EXPECT_EQ(prefs_text(prefs(std::nullopt, std::nullopt, std::nullopt, 1)),
              R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":1})");
    EXPECT_EQ(prefs_text(prefs("ja", "ko", std::nullopt, -3)),
              R"({"their_lang":"ja","my_lang":"ko","vault":null,"talk_layout":-3})");
    EXPECT_EQ(prefs_text(prefs(std::nullopt, std::nullopt, "C:\\노트 \"a\"\n", std::nullopt)),
              R"({"their_lang":null,"my_lang":null,"vault":"C:\\노트 \"a\"\n","talk_layout":null})");
}

// A private settings folder: XDG_CONFIG_HOME points at a fresh temporary directory.
class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable, and afterwards
        // pattern holds the created folder's path.
        std::string pattern = (fs::temp_directory_path() / "mirevox-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The previous value is kept before setenv, so TearDown can put it back or unset it if
        // there was none.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }
    fs::path file() const { return root_ / "mirevox" / "prefs.json"; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the code under test reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::vector<fs::path> entries(const fs::path& dir) const {
        std::vector<fs::path> all;
        // The tests compare this recursive listing to show that nothing else, such as a temporary
        // file, was left behind.
        for (const auto& e : fs::recursive_directory_iterator(dir)) all.push_back(e.path());
        return all;
    }

    fs::path root_;
    std::optional<std::string> saved_;
};

TEST_F(PrefsFile, FirstChangeOnAFreshInstallationWritesTheWholeRecord) {
    EXPECT_EQ(prefs_path(), file());
    EXPECT_EQ(load_prefs(), Prefs{});
    EXPECT_TRUE(save_prefs(prefs(std::nullopt, std::nullopt, std::nullopt, 1)));
    EXPECT_EQ(read(file()), R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":1})");
    // Only the created mirevox folder and the prefs file exist after the first save.
    EXPECT_EQ(entries(root_), (std::vector<fs::path>{root_ / "mirevox", file()}));  // no temporary left
}

TEST_F(PrefsFile, SaveReplacesTheFileAndBackslashesRoundTrip) {
    // The old file is longer and has an extra key. An exact read-back afterwards proves the save
    // replaced the content instead of leaving an old tail.
    write(file(), R"({"their_lang":"ja","my_lang":"ko","vault":"D:\\old","talk_layout":0,"extra":"xxxxxxxxxxxxxxxxxx"})");
    const Prefs p = prefs("ja", "ko", "C:\\Users\\me\\노트", 1);
    save_prefs(p);
    EXPECT_EQ(read(file()), R"({"their_lang":"ja","my_lang":"ko","vault":"C:\\Users\\me\\노트","talk_layout":1})");
    EXPECT_EQ(load_prefs(), p);
}

TEST_F(PrefsFile, AnyFaultInTheFileGivesTheDefaults) {
    // The faults are, in order: a duplicate key, stray leading bytes, a non-integer layout,
    // trailing text after the object, an invalid byte inside a string, and an empty file.
    const char* bad[] = {
        R"({"my_lang":"ja","my_lang":"ja"})",
        "\xEF\xBB\xBF{\"my_lang\":\"ja\"}",
        R"({"my_lang":"ja","talk_layout":1.0})",
        "{\"my_lang\":\"ja\"}\n//",
        "{\"my_lang\":\"j\xFF\"}",
        "",
    };
    for (const char* text : bad) {
        write(file(), text);
        EXPECT_EQ(load_prefs(), Prefs{}) << text;
    }
    // Padding after a crash (NUL bytes), and a record past the size limit, are refused too.
    for (const std::string& text : {std::string("{\"my_lang\":\"ja\"}") + std::string(3, '\0'),
                                   "{\"my_lang\":\"ja\"}" + std::string(2 << 20, ' ')}) {
        write(file(), text);
        EXPECT_EQ(load_prefs(), Prefs{}) << text.size();
    }
    // A valid array file still loads here, showing that the earlier defaults came from the content
    // and not from the path.
    write(file(), R"(["ja","ko",null,1])");
    EXPECT_EQ(load_prefs(), prefs("ja", "ko", std::nullopt, 1));
    fs::remove(file());
    fs::create_directory(file());  // not a readable file
    EXPECT_EQ(load_prefs(), Prefs{});
}

// Start-up reads the settings before the window shows: something other than a file in their
// place gives the defaults at once instead of holding the start up for ever.
TEST_F(PrefsFile, SomethingOtherThanAFileGivesTheDefaultsAtOnce) {
    fs::create_directories(file().parent_path());
    testing::HeldPipes held;
    for (const testing::NotAFile& c : testing::not_a_file_cases) {
        fs::remove_all(file());
        // remove_all clears the previous case's object first; then each case builds its own
        // non-regular object at the path, given the JSON text to use.
        ASSERT_TRUE(c.make(file(), held, R"({"my_lang":"ja"})")) << c.what;
        EXPECT_EQ(load_prefs(), Prefs{}) << c.what;
    }
}

// A save replaces whatever stands at the file's name, and a pipe beside it (at the name a
// temporary file might take) neither holds the save up nor receives the settings.
TEST_F(PrefsFile, SaveIsNotHeldUpByAPipe) {
    fs::create_directories(file().parent_path());
    // FIFOs sit both at the file name and at the .tmp name beside it.
    for (const char* name : {"prefs.json", "prefs.json.tmp"})
        ASSERT_EQ(::mkfifo((file().parent_path() / name).c_str(), 0600), 0);
    const Prefs p = prefs("ja", "ko", std::nullopt, 1);
    save_prefs(p);
    // symlink_status is used so that a symlink to a regular file would not pass as a replaced
    // file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
    EXPECT_EQ(load_prefs(), p);
}

TEST_F(PrefsFile, UncreatableFolderLeavesEverythingAsItWas) {
    // Writing and then renaming leaves a plain file standing where save_prefs must create its
    // folder.
    write(root_ / "x", "");
    fs::rename(root_ / "x", root_ / "mirevox");  // a file where the folder should be
    EXPECT_FALSE(save_prefs(prefs("ja", "ko", std::nullopt, 1)));
    EXPECT_TRUE(fs::is_regular_file(root_ / "mirevox"));
    EXPECT_EQ(entries(root_), (std::vector<fs::path>{root_ / "mirevox"}));
    EXPECT_EQ(load_prefs(), Prefs{});
}

TEST_F(PrefsFile, NoUserFolderMeansNothingReadOrWritten) {
    ::unsetenv("XDG_CONFIG_HOME");
    // HOME is saved and restored here because the fixture only restores XDG_CONFIG_HOME.
    const char* home = std::getenv("HOME");
    std::optional<std::string> saved_home = home ? std::optional<std::string>(home) : std::nullopt;
    ::unsetenv("HOME");
    EXPECT_EQ(prefs_path(), std::nullopt);
    EXPECT_FALSE(save_prefs(prefs("ja", "ko", std::nullopt, 1)));
    EXPECT_EQ(load_prefs(), Prefs{});
    if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
    // Checked after HOME is restored: the temporary root must still be empty.
    EXPECT_TRUE(entries(root_).empty());
}

}  // namespace
}  // namespace mirevox
