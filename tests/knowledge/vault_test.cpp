#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include "src/knowledge/vault.h"
#include "tests/support/notes_folder.h"

namespace mirevox {
namespace {

namespace fs = std::filesystem;

class VaultDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "mirevox-vault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const std::string& rel, const std::string& content) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << content;
    }
    std::vector<std::string> paths(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& f : scan_vault(folder)) out.push_back(f.path);
        return out;
    }
    fs::path root_;
};

TEST_F(VaultDir, ReadsOnlyVisibleMarkdownFilesSortedByBytes) {
    for (const char* p : {"b.md", "B.md", "a/x.md", "a-x.md", "Note.MD", "Other.Md", "notes.md.bak", "a.markdown",
                          "readme", ".md", ".obsidian/config.md", ".trash/Old.md", "Ideas/.hidden.md", "Ideas/Deep/z/y.md"})
        write(p, std::string("text of ") + p);
    auto files = scan_vault(root_.string());
    std::vector<std::string> got;
    for (const auto& f : files) got.push_back(f.path);
    EXPECT_EQ(got, (std::vector<std::string>{"B.md", "Ideas/Deep/z/y.md", "Note.MD", "Other.Md", "a-x.md", "a/x.md",
                                             "b.md"}));
    EXPECT_EQ(files[5].text, "text of a/x.md");
}

TEST_F(VaultDir, SkipsLinksPipesAndInvalidUtf8) {
    write("real/Target.md", "target");
    write("good.md", "가나다");
    write("bad.md", "ok \xC0\xAF then");
    ASSERT_EQ(::symlink((root_ / "real/Target.md").c_str(), (root_ / "link.md").c_str()), 0);
    ASSERT_EQ(::symlink((root_ / "real").c_str(), (root_ / "linked-dir").c_str()), 0);
    ASSERT_EQ(::mkfifo((root_ / "pipe.md").c_str(), 0600), 0);  // reading it would block forever
    EXPECT_EQ(paths(root_.string()), (std::vector<std::string>{"good.md", "real/Target.md"}));
}

TEST_F(VaultDir, HiddenRootFolderIsStillWalkedAndMissingFolderIsEmpty) {
    write(".notes/Plan.md", "plan");
    EXPECT_EQ(paths((root_ / ".notes").string()), (std::vector<std::string>{"Plan.md"}));
    EXPECT_TRUE(paths((root_ / "missing").string()).empty());
    write("file.md", "x");
    EXPECT_TRUE(paths((root_ / "file.md").string()).empty());  // a file is not a folder
}

TEST_F(VaultDir, UnreadableEntriesAreLeftOut) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    write("locked/Secret.md", "s");
    write("closed.md", "c");
    write("open.md", "o");
    fs::permissions(root_ / "locked", fs::perms::none);
    fs::permissions(root_ / "closed.md", fs::perms::none);
    EXPECT_EQ(paths(root_.string()), (std::vector<std::string>{"open.md"}));
    fs::permissions(root_ / "locked", fs::perms::owner_all);
}

// A folder that changes between the listing of its parent and its own turn cannot be opened; the
// walk goes on without it and names it. Permissions do not bind root, so the change is made from
// the walk's own hook, right before the folder is opened.
TEST_F(VaultDir, AFolderThatCannotBeOpenedIsNamedAndTheRestIsRead) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& folder);
    } cases[] = {
        {"taken away", [](const fs::path& f) { fs::remove_all(f); }},
        {"replaced by a file",
         [](const fs::path& f) {
             fs::remove_all(f);
             std::ofstream(f) << "not a folder";
         }},
        {"replaced by a link to a folder",
         [](const fs::path& f) {
             fs::rename(f, f.parent_path() / "moved");
             fs::create_directory_symlink(f.parent_path() / "moved", f);
         }},
    };
    auto make_tree = [&] {
        fs::remove_all(root_);
        write("top.md", "top");
        write("한글/keep.md", "keep");
        write("한글/inner/lost.md", "lost");
        write("한글/inner/deeper/also.md", "also");
    };
    for (const Case& c : cases) {
        make_tree();
        std::vector<std::string> opened;
        VaultScan scan = walk_vault(root_.string(), [&](const std::string& raw) {
            opened.push_back(raw);
            if (raw == "한글/inner") c.change(root_ / "한글/inner");
        });
        std::vector<std::string> got;
        for (const auto& f : scan.files) got.push_back(f.path);
        EXPECT_EQ(got, (std::vector<std::string>{"top.md", "한글/keep.md"})) << c.what;
        EXPECT_EQ(scan.unreadable, std::vector<std::string>{"한글/inner"}) << c.what;
        EXPECT_EQ(opened, (std::vector<std::string>{"", "한글", "한글/inner"})) << c.what;
    }

    // The load says which folders it left out, and so does the log.
    make_tree();
    ::testing::internal::CaptureStderr();
    VaultLoad load = load_vault(root_.string(), {}, [&](const std::string& raw) {
        if (raw == "한글/inner") fs::remove_all(root_ / "한글/inner");
    });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(load.unreadable, std::vector<std::string>{"한글/inner"});
    ASSERT_TRUE(load.index);
    EXPECT_EQ(load.index->notes.size(), 2u);
    EXPECT_NE(log.find("\"한글/inner\""), std::string::npos) << log;
    EXPECT_TRUE(load_vault(root_.string()).unreadable.empty());
}

// A file far larger than any note (an export given the extension, say) is not read, not even in
// part: the load names it and the log says so, and the notes beside it are indexed.
TEST_F(VaultDir, AFileLargerThanANoteIsLeftOutAndNamed) {
    struct Case {
        const char* path;
        std::uintmax_t size;
        bool read;
    } cases[] = {
        {"at-limit.md", kNoteSizeLimit, true},
        {"past-limit.md", kNoteSizeLimit + 1, false},
        {"sub/huge.md", std::uintmax_t{2} << 30, false},  // 2 GiB, sparse: costs no disk
        {"Big.md", std::uintmax_t{64} << 20, false},
        {"big.txt", std::uintmax_t{64} << 20, false},  // not a note at all: not named either
    };
    write("small.md", "a note");
    for (const Case& c : cases) {
        write(c.path, "");
        fs::resize_file(root_ / c.path, c.size);  // zero bytes: valid UTF-8 all through
    }
    ::testing::internal::CaptureStderr();
    VaultLoad load = load_vault(root_.string());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(load.index);
    EXPECT_FALSE(load.failed);
    std::vector<std::string> indexed;
    for (const auto& note : load.index->notes) indexed.push_back(note.path);
    EXPECT_EQ(indexed, (std::vector<std::string>{"at-limit.md", "small.md"}));
    EXPECT_EQ(load.too_large, (std::vector<std::string>{"Big.md", "past-limit.md", "sub/huge.md"}));
    for (const char* named : {"\"Big.md\"", "\"past-limit.md\"", "\"sub/huge.md\""})
        EXPECT_NE(log.find(named), std::string::npos) << named << "\n" << log;
    EXPECT_EQ(log.find("big.txt"), std::string::npos) << log;
}

// A load that breaks off (out of memory while reading, say) must not pass for an empty folder:
// it says that it failed, here and in the log.
TEST_F(VaultDir, ALoadThatBreaksOffSaysSo) {
    write("a.md", "a");
    write("sub/b.md", "b");
    ::testing::internal::CaptureStderr();
    VaultLoad load = load_vault(root_.string(), {}, [](const std::string& raw) {
        if (raw == "sub") throw std::bad_alloc();
    });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(load.failed);
    ASSERT_TRUE(load.index);
    EXPECT_TRUE(load.index->notes.empty());
    EXPECT_TRUE(load.rows.empty());
    EXPECT_NE(log.find(root_.string()), std::string::npos) << log;
    EXPECT_NE(log.find("failed"), std::string::npos) << log;

    VaultLoad again = load_vault(root_.string());
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.index->notes.size(), 2u);
}

TEST_F(VaultDir, MoreSiblingFoldersThanDescriptorsAreAllRead) {
    constexpr int kFolders = 300;
    for (int i = 0; i < kFolders; ++i) write("f" + std::to_string(i) + "/n.md", "note");
    // Far fewer descriptors than folders: the walk may not hold one per folder it has yet to visit.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = 32;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto found = scan_vault(root_.string()).size();
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(found, static_cast<std::size_t>(kFolders));
}

// Lowers the process's descriptor limit for one scope.
class FewDescriptors {
public:
    explicit FewDescriptors(rlim_t count) {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &before_) == 0;
        rlimit low = before_;
        low.rlim_cur = count;
        ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    bool ok_ = false;
};

// Each folder is opened from its parent, and only folders with subfolders still to visit hold a
// descriptor, a bounded number of them: a chain far deeper than the descriptors allowed is read
// whole, and so is a chain whose every folder has a second subfolder to come back to (opened
// again from an ancestor once its descriptor was given up).
TEST_F(VaultDir, DeepChainsOfFoldersAreReadWhole) {
    struct Case {
        int depth;
        bool side_folders;
    } cases[] = {{4000, false}, {300, true}};
    for (const Case& c : cases) {
        fs::remove_all(root_);
        fs::create_directory(root_);
        ASSERT_TRUE(testing::write_folder_chain(root_, c.depth, c.side_folders)) << c.depth;
        VaultScan scan;
        {
            FewDescriptors few(32);
            ASSERT_TRUE(few.ok());
            scan = walk_vault(root_.string());
        }
        EXPECT_FALSE(scan.failed || scan.unreachable) << c.depth;
        EXPECT_TRUE(scan.unreadable.empty()) << c.depth << ": " << scan.unreadable.front();
        ASSERT_EQ(scan.files.size(), static_cast<std::size_t>(c.depth * (c.side_folders ? 2 : 1))) << c.depth;
        std::string deepest;
        for (int level = 0; level < c.depth; ++level) deepest += "d/";
        const auto last = std::find_if(scan.files.begin(), scan.files.end(),
                                       [&](const NoteFile& f) { return f.path == deepest + "n.md"; });
        ASSERT_NE(last, scan.files.end()) << c.depth;
        EXPECT_EQ(last->text, "level " + std::to_string(c.depth));
    }
}

// Coming back up, a folder whose descriptor was given up is opened again as ".." of the folder
// below it, or else by its names from an ancestor, and must be the folder that was listed. Here,
// once the walk is at the bottom of a chain of 20 (four descriptors held at most), the chain is
// moved aside with strangers put in its place, and its tenth folder is moved out of the ninth:
// the walk comes back up the moved chain as far as the tenth folder, finds that ".." of it is no
// longer the ninth, and that the names lead to a stranger; it reads no note of the strangers, and
// names the subfolders left to visit above the tenth folder.
TEST_F(VaultDir, AFolderOpenedAgainMustBeTheOneListed) {
    constexpr int kDepth = 20;
    ASSERT_TRUE(testing::write_folder_chain(root_, kDepth, true));
    auto chain = [](int levels) {
        std::string path;
        for (int level = 0; level < levels; ++level) path += "d/";
        return path;
    };
    VaultScan scan;
    {
        FewDescriptors few(32);
        ASSERT_TRUE(few.ok());
        scan = walk_vault(root_.string(), [&](const std::string& raw) {
            if (raw != chain(kDepth) + "z") return;
            fs::rename(root_ / chain(9) / "d", root_ / "out");
            fs::rename(root_ / "d", root_ / "moved");
            // Where the names lead now, and where the ninth folder's "z" would be if ".." of the
            // tenth (now the notes folder itself) were taken for the ninth.
            for (const fs::path& at : {root_ / "d" / "z", root_ / "z"}) {
                fs::create_directories(at);
                std::ofstream(at / "n.md") << "stranger";
            }
        });
    }
    std::vector<std::string> lost;
    for (int level = 1; level < 10; ++level) lost.push_back(chain(level) + "z");
    std::sort(lost.begin(), lost.end());
    EXPECT_EQ(scan.unreadable, lost);
    EXPECT_FALSE(scan.unreachable);
    std::vector<std::string> read;
    for (const NoteFile& f : scan.files) {
        EXPECT_NE(f.text, "stranger") << f.path;
        read.push_back(f.path);
    }
    std::vector<std::string> expected;
    for (int level = 1; level <= kDepth; ++level) {
        expected.push_back(chain(level) + "n.md");
        if (level >= 10) expected.push_back(chain(level) + "z/n.md");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

// A notes folder that cannot be read at all (an unplugged drive, a folder moved away, a file in
// its place), or is taken away or replaced while it is read, is not an empty folder: the load
// says it failed, keeps nothing of it, and the log names it. An empty folder is just empty.
TEST_F(VaultDir, ANotesFolderThatCannotBeReadIsNotAnEmptyFolder) {
    struct Case {
        const char* what;
        std::string folder;
        std::function<void(const fs::path&)> during;  // run when the walk reaches "sub"
    };
    const fs::path vault = root_ / "vault";
    const Case cases[] = {
        {"missing", (root_ / "missing").string(), {}},
        {"a file", (root_ / "file.md").string(), {}},
        {"taken away while read", vault.string(), [](const fs::path& v) { fs::remove_all(v); }},
        {"replaced while read", vault.string(),
         [](const fs::path& v) {
             fs::rename(v, v.parent_path() / "old");
             fs::create_directory(v);
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_);
        write("file.md", "not a folder");
        write("vault/a.md", "a");
        write("vault/sub/b.md", "b");
        ::testing::internal::CaptureStderr();
        VaultLoad load = load_vault(c.folder, {}, [&](const std::string& raw) {
            if (raw == "sub" && c.during) c.during(vault);
        });
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(load.failed) << c.what;
        ASSERT_TRUE(load.index) << c.what;
        EXPECT_TRUE(load.index->notes.empty()) << c.what;
        EXPECT_TRUE(load.rows.empty()) << c.what;
        EXPECT_NE(log.find(c.folder), std::string::npos) << c.what << "\n" << log;
    }
    fs::create_directories(root_ / "empty");
    VaultLoad empty = load_vault((root_ / "empty").string());
    EXPECT_FALSE(empty.failed);
    EXPECT_TRUE(empty.index->notes.empty());
}

TEST_F(VaultDir, LoadIndexesAllNotesAndShowsTheFirst500Rows) {
    for (int i = 0; i < 700; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "n%04d.md", i);
        write(name, "body " + std::to_string(i));
    }
    VaultLoad load = load_vault(root_.string());
    ASSERT_TRUE(load.index);
    EXPECT_EQ(load.index->notes.size(), 700u);
    ASSERT_EQ(load.rows.size(), 500u);
    EXPECT_EQ(load.rows.front(), (NoteHit{"n0000", "노트", "body 0"}));
    EXPECT_EQ(load.rows.back().title, "n0499");

    ::testing::internal::CaptureStderr();
    VaultLoad none = load_vault((root_ / "missing").string());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(none.index);
    EXPECT_TRUE(none.index->notes.empty());
    EXPECT_TRUE(none.rows.empty());
}

}  // namespace
}  // namespace mirevox
