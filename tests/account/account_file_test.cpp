#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/account_file.h"
#include "src/platform/user_dir.h"
#include "tests/support/not_a_file.h"

namespace mirevox {
namespace {

namespace fs = std::filesystem;

class AccountFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mirevox-account-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        file = root / "config" / "mirevox" / "account.json";
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path root, file;
};

TEST_F(AccountFileTest, RoundTripsKoreanTextAndQuotes) {
    const Account account{"eyJ.\"tok\\en\"", "김\"민지\"@예시.kr", "김민지 \"MJ\" \\ 팀장\n"};
    save_account_to(file, account);  // the folder does not exist yet
    EXPECT_EQ(read(), R"({"token":"eyJ.\"tok\\en\"","email":"김\"민지\"@예시.kr","name":"김민지 \"MJ\" \\ 팀장\n"})");
    EXPECT_EQ(load_account_from(file), account);
}

TEST_F(AccountFileTest, KeepsTheFileToItsOwner) {
    save_account_to(file, Account{"t", "e", "n"});
    EXPECT_EQ(mode(file.parent_path()), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    save_account_to(file, Account{"t2", "e", "n"});  // rewritten through a fresh file
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(load_account_from(file)->token, "t2");
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{file});  // no temporary file stays behind
}

TEST_F(AccountFileTest, ReadsOnlyAnObjectWithThreeTexts) {
    struct Row {
        std::string text;
        bool loads;
    };
    const std::vector<Row> rows = {
        {R"({"name":"n","token":"t","email":"e","extra":[1]})", true},
        {" \t\r\n{\"token\":\"t\",\"email\":\"e\",\"name\":\"\"}\n ", true},
        {R"({"token":"t","email":"e"})", false},
        {R"({"token":"t","email":"e","name":null})", false},
        {R"({"token":"t","email":"e","name":5})", false},
        {R"({"token":1,"email":"e","name":"n"})", false},
        {R"({"token":"t","email":"e","name":"n","name":"m"})", false},
        {R"({"token":"t","email":"e","name":"n"} x)", false},
        {"\xEF\xBB\xBF{\"token\":\"t\",\"email\":\"e\",\"name\":\"n\"}", false},
        {"{\"token\":\"t\",\"email\":\"\xC3\",\"name\":\"n\"}", false},
        {R"(["t","e","n"])", false},
        {"null", false},
        {"", false},
        // padded after a crash: the NUL must not end the text early
        {std::string(R"({"token":"t","email":"e","name":"n"})") + '\0' + "garbage", false},
    };
    for (const auto& row : rows) {
        write(row.text);
        EXPECT_EQ(load_account_from(file).has_value(), row.loads) << row.text;
    }
    fs::remove(file);
    EXPECT_EQ(load_account_from(file), std::nullopt);
}

// The writer keeps to the reader's limit: a file that would not be read back is not written,
// and one saved before is deleted, so that the next start never finds an account it cannot use.
TEST_F(AccountFileTest, AnAccountIsSavedOnlyWhenItReadsBack) {
    const std::size_t frame = account_json(Account{"", "e", "n"}).size();
    struct Case {
        std::size_t file_size;
        AccountSave result;
    } cases[] = {
        {platform::kOwnFileLimit, AccountSave::done},
        {platform::kOwnFileLimit + 1, AccountSave::too_large},
        {6u << 20, AccountSave::too_large},
    };
    for (const Case& c : cases) {
        save_account_to(file, Account{"old", "e", "n"});
        const Account account{std::string(c.file_size - frame, 't'), "e", "n"};
        EXPECT_EQ(save_account_to(file, account), c.result) << c.file_size;
        if (c.result == AccountSave::done)
            EXPECT_EQ(load_account_from(file), account) << c.file_size;
        else
            EXPECT_FALSE(fs::exists(file)) << c.file_size;
    }
    // Escapes count: a token of control characters grows sixfold in the file.
    EXPECT_EQ(save_account_to(file, Account{std::string(platform::kOwnFileLimit / 6, '\x01'), "e", "n"}),
              AccountSave::too_large);
}

TEST_F(AccountFileTest, AFolderOrAHugeFileIsNoSavedAccount) {
    fs::create_directories(file);  // a folder where the file should be: no exception, no account
    EXPECT_EQ(load_account_from(file), std::nullopt);
    fs::remove(file);
    // A valid record padded with white space past the size limit is not read at all.
    write(R"({"token":"t","email":"e","name":"n"})" + std::string(2 << 20, ' '));
    EXPECT_EQ(load_account_from(file), std::nullopt);
}

// Read at start-up before the window shows: a pipe, a device or a folder in the file's place is
// no saved account, at once, and the next sign-in replaces it with the file.
TEST_F(AccountFileTest, SomethingOtherThanAFileIsNoSavedAccountAtOnce) {
    fs::create_directories(file.parent_path());
    testing::HeldPipes held;
    for (const testing::NotAFile& c : testing::not_a_file_cases) {
        fs::remove_all(file);
        ASSERT_TRUE(c.make(file, held, R"({"token":"t","email":"e","name":"n"})")) << c.what;
        EXPECT_EQ(load_account_from(file), std::nullopt) << c.what;
        if (fs::is_directory(file)) continue;  // a folder stays: the write cannot replace it
        save_account_to(file, Account{"t2", "e", "n"});
        EXPECT_EQ(load_account_from(file), (Account{"t2", "e", "n"})) << c.what;
    }
}

TEST_F(AccountFileTest, DeletingRemovesOnlyTheFileAndIsSilentWhenItIsMissing) {
    save_account_to(file, std::nullopt);  // nothing there: nothing happens
    EXPECT_FALSE(fs::exists(file));
    save_account_to(file, Account{"t", "e", "n"});
    save_account_to(file, std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_directory(file.parent_path()));
}

TEST_F(AccountFileTest, LivesInThePerUserFolder) {
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    EXPECT_EQ(account_path(), file);
    save_account(Account{"t", "e", "이름"});
    EXPECT_EQ(load_account(), (Account{"t", "e", "이름"}));
    save_account(std::nullopt);
    EXPECT_EQ(load_account(), std::nullopt);
}

}  // namespace
}  // namespace mirevox
