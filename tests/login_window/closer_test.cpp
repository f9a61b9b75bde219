/*
 * Tests close_login_windows against FakeDesktop, a scripted TopLevelWindows in which each window
 * can exist only from a given search on, titles are cut to the length asked for, and each close
 * request is recorded. The tests then read how many searches ran, when the first one happened and
 * which ids were closed. From these they pin down the rules: an exact, visible title match; a
 * pause before the first search; stopping once something was closed; a bounded number of tries;
 * and a 255-unit title read.
 */
#include "src/login_window/closer.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mirevox {
namespace {

using namespace std::chrono_literals;

struct FakeWindow {
    TopLevelWindows::Id id;
    bool visible;
    std::u16string title;
    int appears_at_search = 1;  // the window exists from this search on (1-based)
};

class FakeDesktop : public TopLevelWindows {
public:
    explicit FakeDesktop(std::vector<FakeWindow> w) : windows(std::move(w)) {}
    // Each call counts as one search, so the count shows how many tries the closer made, and the
    // first call's time shows how long it paused before starting.
    void for_each(const std::function<void(Id)>& visit) override {
        ++searches;
        if (searches == 1) first_search = std::chrono::steady_clock::now();
        for (const auto& w : windows)
            if (searches >= w.appears_at_search) visit(w.id);
    }
    bool is_visible(Id id) override { return find(id).visible; }
    // Cutting the title to max_units behaves like a capped read, so a title longer than the cap
    // compares as only its first max_units units.
    std::u16string title(Id id, std::size_t max_units) override { return find(id).title.substr(0, max_units); }
    void post_close(Id id) override { closed.push_back(id); }

    const FakeWindow& find(Id id) {
        for (const auto& w : windows)
            if (w.id == id) return w;
        // An id that for_each never offered ends the test with an exception.
        throw std::logic_error("no such window");
    }
    std::vector<FakeWindow> windows;
    int searches = 0;
    std::chrono::steady_clock::time_point first_search;
    std::vector<Id> closed;
};

const std::string kTitle = "mirevox-login-0123456789ab";
const std::u16string kTitle16 = u"mirevox-login-0123456789ab";

TEST(LoginWindowCloser, ClosesEveryVisibleExactMatchOnceItAppears) {
    // Only 3 and 5 qualify: 1 merely contains the title, 2 is hidden, 4 is empty. Since 3 and 5
    // exist only from search three, searches one and two close nothing.
    FakeDesktop desk({{1, true, u"Google - mirevox-login-0123456789ab", 1},
                      {2, false, kTitle16, 1},
                      {3, true, kTitle16, 3},
                      {4, true, u"", 1},
                      {5, true, kTitle16, 3}});
    close_login_windows(kTitle, desk, 1ms, 20);
    EXPECT_EQ(desk.searches, 3);  // found by the third try, then it stops
    EXPECT_EQ(desk.closed, (std::vector<TopLevelWindows::Id>{3, 5}));
}

TEST(LoginWindowCloser, GivesUpAfterItsTriesWhenNothingMatchesExactly) {
    // Near misses only (a suffix, other letter case, a missing first character), so all 20 tries
    // run and nothing closes.
    FakeDesktop desk({{1, true, kTitle16 + u" - Chrome", 1},
                      {2, true, u"MIREVOX-LOGIN-0123456789AB", 1},
                      {3, true, kTitle16.substr(1), 1}});
    close_login_windows(kTitle, desk, 0ms, 20);
    EXPECT_EQ(desk.searches, 20);
    EXPECT_TRUE(desk.closed.empty());
}

TEST(LoginWindowCloser, WaitsOnePauseBeforeTheFirstSearch) {
    FakeDesktop desk({{1, true, kTitle16, 1}});
    const auto start = std::chrono::steady_clock::now();
    close_login_windows(kTitle, desk, 60ms, 20);
    EXPECT_GE(desk.first_search - start, 60ms);
    EXPECT_EQ(desk.closed, (std::vector<TopLevelWindows::Id>{1}));
}

TEST(LoginWindowCloser, ReadsAtMost255UnitsOfATitle) {
    const std::u16string long_title(256, u'x');
    FakeDesktop desk({{1, true, long_title, 1}, {2, true, long_title.substr(0, 255), 1}});
    // Sought with 256 units, no capped read of 255 can equal it; sought with 255, window 1's
    // 256-unit title reads truncated and matches beside window 2.
    close_login_windows(std::string(256, 'x'), desk, 0ms, 2);
    EXPECT_TRUE(desk.closed.empty());
    close_login_windows(std::string(255, 'x'), desk, 0ms, 2);
    EXPECT_EQ(desk.closed, (std::vector<TopLevelWindows::Id>{1, 2}));  // both read as the same 255 units
}

TEST(LoginWindowCloser, HasNothingToCloseWithoutWindowEnumeration) {
#ifndef _WIN32
    // Without a window enumerator, the call with default arguments returns well within a second.
    EXPECT_EQ(system_windows(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    close_login_windows(kTitle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
#endif
}

}  // namespace
}  // namespace mirevox
