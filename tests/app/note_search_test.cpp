// The note search handler with searches the test holds: each search waits until the test lets it
// go, and the job that would go to the blocking pool runs on a thread the test starts, so the order
// of keys, search ends and the UI's turns is the test's own.
#include "src/knowledge/note_index.h"
#include "src/knowledge/search.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/handlers.h"
#include "src/ui_port/ui_updates.h"
#include "tests/app/fixture.h"

namespace mirevox::testing {
namespace {

using namespace std::chrono_literals;

class HeldSearches {
public:
    std::vector<NoteHit> search(const NoteIndex& index, std::string_view query) {
        {
            std::unique_lock lock(mutex_);
            started_.emplace_back(query);
            changed_.notify_all();
            // Bounded, so that a test that fails never hangs: it fails on what it sees instead.
            changed_.wait_for(lock, 10s, [&] { return all_released_ || released_.contains(std::string(query)); });
        }
        return search_notes(index, query);
    }
    void add_job(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // The job handed over, as the pool would take it.
    std::function<void()> take_job() {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return {};
        auto job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        ++jobs_taken_;
        return job;
    }
    bool wait_started(const std::string& query) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return std::ranges::count(started_, query) > 0; });
    }
    void release(const std::string& query) {
        std::lock_guard lock(mutex_);
        released_.insert(query);
        changed_.notify_all();
    }
    void release_all() {
        std::lock_guard lock(mutex_);
        all_released_ = true;
        changed_.notify_all();
    }
    void forget_started() {
        std::lock_guard lock(mutex_);
        started_.clear();
    }
    std::vector<std::string> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::size_t jobs() {
        std::lock_guard lock(mutex_);
        return jobs_.size() + jobs_taken_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
    std::set<std::string> released_;
    bool all_released_ = false;
    std::vector<std::function<void()>> jobs_;
    std::size_t jobs_taken_ = 0;
};

std::vector<std::string> titles(const ui::ModelHandle<NoteHit>& model) {
    std::vector<std::string> out;
    for (const NoteHit& row : rows_of(model)) out.push_back(row.title);
    return out;
}

using Titles = std::vector<std::string>;

class NoteSearchTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        services.search_notes = [h = held](const NoteIndex& index, std::string_view q) { return h->search(index, q); };
        services.run_blocking = [h = held](std::function<void()> job) { h->add_job(std::move(job)); };
        install_handlers(app(), ui.handle, state, std::make_shared<LoginTaskCell>(), services);
        state->lock()->note_index = fruit;
        app().notes.set(ui::make_model<NoteHit>({{"old", "", ""}}));
    }
    void TearDown() override {
        held->release_all();
        for (auto& t : pool) t.join();
        AppTest::TearDown();
    }
    // Runs the next job handed to the pool on a thread of its own.
    void run_next_job() {
        auto job = held->take_job();
        ASSERT_TRUE(job) << "no search was handed to the pool";
        pool.emplace_back(std::move(job));
    }
    // Lets the pool's threads end: every search they run is done and posted.
    void finish_jobs() {
        for (auto& t : pool) t.join();
        pool.clear();
    }
    Titles shown() { return titles(app().notes.get()); }

    std::shared_ptr<HeldSearches> held = std::make_shared<HeldSearches>();
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>(Prefs{});
    std::shared_ptr<const NoteIndex> fruit = std::make_shared<const NoteIndex>(build_note_index(
        {{"apple.md", "red fruit\n"}, {"apricot.md", "orange fruit\n"}, {"banana.md", "yellow\n"}}));
    std::vector<std::thread> pool;
};

TEST_F(NoteSearchTest, AnOlderSearchThatEndsLaterIsNeverShown) {
    app().note_search.call("a");
    run_next_job();
    ASSERT_TRUE(held->wait_started("a"));
    app().note_search.call("ap");   // waits for the running search
    app().note_search.call("apr");  // replaces the waiting one
    held->release("a");
    ASSERT_TRUE(held->wait_started("apr"));  // the rows of "a" are posted by now
    ui.pump();
    EXPECT_EQ(shown(), Titles{"old"});
    held->release("apr");
    finish_jobs();
    ui.pump();
    EXPECT_EQ(shown(), Titles{"apricot"});
    EXPECT_EQ(held->started(), (Titles{"a", "apr"}));  // "ap" was never searched
    EXPECT_EQ(held->jobs(), 1u);                       // one search at a time, one job for all of them
}

TEST_F(NoteSearchTest, RowsPostedBeforeANewerKeyAreDropped) {
    app().note_search.call("a");
    run_next_job();
    held->release("a");
    finish_jobs();  // the rows of "a" wait in the UI's queue
    app().note_search.call("ap");
    ui.pump();
    EXPECT_EQ(shown(), Titles{"old"});
    run_next_job();
    held->release("ap");
    finish_jobs();
    ui.pump();
    EXPECT_EQ(shown(), (Titles{"apple", "apricot"}));
    EXPECT_EQ(held->started(), (Titles{"a", "ap"}));
}

TEST_F(NoteSearchTest, TheStateStaysFreeWhileASearchRuns) {
    app().note_search.call("ban");  // returns at once: the search is the pool's
    run_next_job();
    ASSERT_TRUE(held->wait_started("ban"));
    // What a live session does meanwhile: its transcript goes into the shared state.
    std::mutex m;
    std::condition_variable cv;
    bool written = false;
    std::thread session([&] {
        state->lock()->transcript.push_back(TranscriptLine{});
        std::lock_guard lock(m);
        written = true;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return written; })) << "the search holds the state's lock";
    }
    held->release("ban");
    finish_jobs();
    session.join();
    ui.pump();
    EXPECT_EQ(shown(), Titles{"banana"});
}

// A folder that goes away while a search of it runs: its rows never come back.
struct GoneCase {
    const char* name;
    std::string query;  // a query of its own per case
    std::function<void()> away;
    Titles after;  // what the notes page shows in the end
};

TEST_F(NoteSearchTest, AFolderGoneMeanwhileDropsTheRunningSearch) {
    auto cherry = std::make_shared<const NoteIndex>(build_note_index({{"cherry.md", "dark red\n"}}));
    const GoneCase cases[] = {
        {"disconnected", "ap", [this] { app().disconnect_vault.call(); }, {}},
        {"replaced by a load", "apr",
         [this, cherry] {
             {
                 auto s = state->lock();  // as a finished load of another folder does
                 ++s->vault_generation;
                 s->note_index = cherry;
             }
             ui_vault_indexed(ui.handle, "/cherry", search_notes(*cherry, ""));
         },
         {"cherry"}},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        state->lock()->note_index = fruit;
        app().note_search.call(c.query);
        run_next_job();
        ASSERT_TRUE(held->wait_started(c.query));
        c.away();
        held->release(c.query);
        finish_jobs();
        ui.pump();
        EXPECT_EQ(shown(), c.after);
    }
}

// Queries that are outdated before the pool gets to them are never searched.
TEST_F(NoteSearchTest, OnlyTheQueryStillCurrentIsSearched) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // after "a" was handed to the pool, before the pool runs it
        Titles searched;
        Titles after;
    };
    const Case cases[] = {
        {"newer keys",
         [this] {
             app().note_search.call("ap");
             app().note_search.call("apr");
         },
         {"apr"},
         {"apricot"}},
        {"disconnected",
         [this] {
             app().note_search.call("ap");
             app().disconnect_vault.call();
         },
         {},
         {}},
    };
    held->release_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        held->forget_started();
        state->lock()->note_index = fruit;
        app().notes.set(ui::make_model<NoteHit>({{"old", "", ""}}));
        app().note_search.call("a");
        c.meanwhile();
        run_next_job();
        finish_jobs();
        ui.pump();
        EXPECT_EQ(held->started(), c.searched);
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_F(NoteSearchTest, AQueryWithoutAFolderIsAnsweredAtOnceAndStays) {
    app().note_search.call("a");
    run_next_job();
    ASSERT_TRUE(held->wait_started("a"));
    app().note_search.call("ap");  // waits
    app().disconnect_vault.call();
    app().note_search.call("apr");  // no folder: the empty list, at once
    ui.pump();
    EXPECT_EQ(shown(), Titles{});
    held->release("a");
    finish_jobs();
    ui.pump();
    EXPECT_EQ(shown(), Titles{});
    EXPECT_EQ(held->started(), Titles{"a"});
}

}  // namespace
}  // namespace mirevox::testing
