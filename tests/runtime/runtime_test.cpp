/*
 * Tests the task runtime: one process-wide runtime with two worker threads, spawned and abortable
 * tasks, bounded and unbounded queues, one-shot channels and signals, an async mutex, a blocking
 * pool and the timing settings. The test thread is not a worker; it waits for spawned work either
 * with block_on, which returns a task's result, or by polling a condition with wait_until. Several
 * tests check order and lifetime rules rather than values: an aborted task takes no further step,
 * a queue delivers everything before reporting its end, and a receive that loses a race takes no
 * item with it.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/runtime/mutex.h"
#include "src/runtime/queue.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "tests/support/block_on.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using testing::block_on;
using testing::wait_until;

TEST(Runtime, RunsTasksOnExactlyTwoWorkers) {
    // Two distinct worker ids; runtime() returns the same object on every call, and the test
    // thread itself is not a worker.
    auto ids = runtime().worker_ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(&runtime(), &runtime());
    EXPECT_FALSE(runtime().on_worker());

    std::mutex m;
    std::set<std::thread::id> seen;
    std::atomic<int> done{0};
    // 64 tasks each sleep three times, so every task resumes repeatedly and may continue on either
    // worker.
    for (int i = 0; i < 64; ++i) {
        spawn([&]() -> Task<void> {
            for (int step = 0; step < 3; ++step) {
                {
                    std::lock_guard lock(m);
                    seen.insert(std::this_thread::get_id());
                }
                co_await sleep_for(1ms);
            }
            ++done;
        });
    }
    ASSERT_TRUE(wait_until([&] { return done == 64; }));
    // Each thread that ran a step must be one of the two workers; using both is not required.
    for (auto id : seen) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
}

// One task throws after a sleep and one at its first step; the runtime must survive both and still
// run a third task to its value, 7.
TEST(Runtime, AnExceptionEndsOnlyItsTask) {
    spawn([]() -> Task<void> {
        co_await sleep_for(1ms);
        throw std::runtime_error("boom");
    });
    spawn([]() -> Task<void> { throw std::logic_error("at once"); });
    EXPECT_EQ(block_on([]() -> Task<int> {
                  co_await sleep_for(5ms);
                  co_return 7;
              }()),
              7);
}

// The receive becomes ready right after the abort, so the test checks that the abort wins the race
// with that wake: steps stays 1 once the task has finished.
TEST(Task, AbortedTaskRunsNoFurtherStep) {
    auto [tx, rx] = make_signal();
    std::atomic<int> steps{0};
    auto handle = spawn_abortable([&steps, rx = std::move(rx)]() mutable -> Task<void> {
        steps = 1;
        co_await rx.receive();
        steps = 2;  // must never run once aborted
    });
    ASSERT_TRUE(wait_until([&] { return steps == 1; }));
    handle.abort();
    tx.send(Unit{});  // the wait completes right behind the abort
    ASSERT_TRUE(wait_until([&] { return handle.finished(); }));
    EXPECT_EQ(steps, 1);
}

// The sleep lasts an hour, so finishing within the 5 s limit shows that the abort cancels the
// pending timer rather than waiting it out.
TEST(Task, AbortWakesASleepingTaskAtOnce) {
    std::atomic<bool> after{false};
    auto handle = spawn_abortable([&after]() -> Task<void> {
        co_await sleep_for(std::chrono::hours(1));
        after = true;
    });
    handle.abort();
    ASSERT_TRUE(wait_until([&] { return handle.finished(); }, 5000ms));
    EXPECT_FALSE(after);
    handle.abort();  // a second abort after the end is harmless
    // A default TaskHandle refers to no task, and aborting it must do nothing.
    TaskHandle{}.abort();
}

// Capacity 120: the 121st try_send fails at once instead of blocking, checked against a generous 1
// s bound. After one receive exactly one slot is free, so 121 goes in and 122 is refused.
TEST(Queue, BoundedQueueRefusesWhenFullWithoutWaiting) {
    auto [tx, rx] = make_bounded_queue<int>(120);
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(tx.try_send(i)) << i;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tx.try_send(120));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    auto first = block_on(rx.receive());
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(tx.try_send(121));  // room again after one was taken
    EXPECT_FALSE(tx.try_send(122));
}

// The queue closes only when every sender is gone: reset drops tx, but the copy second keeps the
// queue open until the block ends, and the receiver then gets a, b and c in order before the end.
TEST(Queue, ClosesWhenItsLastSenderGoesAfterDeliveringEverything) {
    auto [tx, rx] = make_queue<std::string>();
    {
        Sender<std::string> second = tx;
        EXPECT_TRUE(tx.try_send("a"));
        EXPECT_TRUE(second.try_send("b"));
        tx.reset();
        EXPECT_TRUE(second.try_send("c"));  // one sender left: the queue stays open
    }
    auto items = block_on([](Receiver<std::string> rx) -> Task<std::vector<std::string>> {
        std::vector<std::string> got;
        while (auto item = co_await rx.receive()) got.push_back(*item);
        // After the end every receive reports the end again.
        if (!co_await rx.receive()) got.push_back("<end>");
        co_return got;
    }(std::move(rx)));
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c", "<end>"}));
}

// With the receiver dropped, try_send returns false; a default-constructed Sender belongs to no
// queue and refuses as well.
TEST(Queue, RefusesItemsOnceTheReceiverIsGone) {
    auto [tx, rx] = make_queue<int>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.try_send(1));
    EXPECT_FALSE(Sender<int>{}.try_send(1));
}

// The producer thread owns the only sender and drops it when it finishes, which closes the queue
// and ends the receive loop. The sum of 0 to 999, 499500, shows no item was lost or duplicated
// across threads.
TEST(Queue, ReceiverWaitsForItemsFromOtherThreads) {
    auto [tx, rx] = make_queue<int>();
    std::thread producer([tx = std::move(tx)]() mutable {
        for (int i = 0; i < 1000; ++i) tx.try_send(i);
    });
    auto sum = block_on([](Receiver<int> rx) -> Task<long> {
        long total = 0;
        while (auto v = co_await rx.receive()) total += *v;
        co_return total;
    }(std::move(rx)));
    producer.join();
    EXPECT_EQ(sum, 999L * 1000 / 2);
}

// The || operator from Boost.Asio's awaitable operators waits for whichever operation completes
// first and cancels the other; the result is a variant whose index says which won.
TEST(Queue, AWaitThatLosesARaceLosesNoItem) {
    using namespace boost::asio::experimental::awaitable_operators;
    auto [tx, rx] = make_queue<int>();
    auto got = block_on([](Sender<int> tx, Receiver<int> rx) -> Task<std::vector<int>> {
        std::vector<int> seen;
        auto first = co_await (rx.receive() || sleep_for(5ms));  // nothing queued: the timer wins
        // Index 1 records that the timer won.
        seen.push_back(static_cast<int>(first.index()));
        tx.try_send(42);
        auto second = co_await (rx.receive() || sleep_for(std::chrono::hours(1)));
        // The 42 sent after the first receive was cancelled must still arrive here, so the
        // cancelled receive must not have consumed it.
        if (second.index() == 0) seen.push_back(**std::get_if<0>(&second));
        co_return seen;
    }(tx, std::move(rx)));
    EXPECT_EQ(got, (std::vector<int>{1, 42}));
}

// A oneshot takes one value and a second send returns false. A signal carries Unit; dropping its
// sender makes receive give nullopt, and dropping its receiver makes send return false.
TEST(Oneshot, DeliversOneValueOrReportsTheSenderGone) {
    auto [tx, rx] = make_oneshot<std::string>();
    EXPECT_TRUE(tx.send("key"));
    EXPECT_FALSE(tx.send("again"));
    EXPECT_EQ(block_on(rx.receive()), std::optional<std::string>("key"));

    auto [tx2, rx2] = make_signal();
    { auto dropped = std::move(tx2); }
    EXPECT_EQ(block_on(rx2.receive()), std::nullopt);

    auto [tx3, rx3] = make_signal();
    { auto dropped = std::move(rx3); }
    EXPECT_FALSE(tx3.send(Unit{}));
}

// 20 tasks each hold the lock across a 1 ms sleep; most records the largest number inside at once,
// which must be 1, and the guarded counter must end at 20.
TEST(AsyncMutex, LetsOneHolderInAtATime) {
    AsyncMutex<int> counter(0);
    std::atomic<int> inside{0}, most{0}, done{0};
    for (int i = 0; i < 20; ++i) {
        spawn([&]() -> Task<void> {
            auto guard = co_await counter.lock();
            int now = ++inside;
            most = std::max(most.load(), now);
            co_await sleep_for(1ms);  // the lock is held across a wait
            ++*guard;
            --inside;
            ++done;
        });
    }
    ASSERT_TRUE(wait_until([&] { return done == 20; }));
    EXPECT_EQ(most, 1);
    EXPECT_EQ(*block_on(counter.lock()), 20);
}

// The waiter is aborted while queued behind held, so releasing held must not hand the lock to the
// task that is gone; a later lock still succeeds and sees 0.
TEST(AsyncMutex, AbortingAWaiterLeavesTheLockUsable) {
    AsyncMutex<int> m(0);
    auto held = block_on(m.lock());
    auto waiter = spawn_abortable([&m]() -> Task<void> { auto g = co_await m.lock(); });
    waiter.abort();
    ASSERT_TRUE(wait_until([&] { return waiter.finished(); }));
    { auto release = std::move(held); }
    EXPECT_EQ(*block_on(m.lock()), 0);
}

// The function runs off the two workers, so on_worker is false there; the awaited value is its
// return, and an exception thrown in it comes out through the await.
TEST(BlockingPool, RunsWorkOffTheWorkersAndReturnsItsResult) {
    auto result = block_on([]() -> Task<bool> {
        bool on_worker = co_await spawn_blocking([] { return runtime().on_worker(); });
        co_return on_worker;
    }());
    EXPECT_FALSE(result);
    EXPECT_THROW(block_on(spawn_blocking([]() -> int { throw std::runtime_error("scan failed"); })),
                 std::runtime_error);
}

// Work that owns things, handed over from inside another task (named first, as g++ 12 needs):
// each capture is destroyed exactly once.
TEST(BlockingPool, TakesWorkThatOwnsThingsFromInsideATask) {
    // seen is shared with the store lambda, so its use_count shows whether that lambda's copy was
    // destroyed.
    auto seen = std::make_shared<int>(0);
    auto text = block_on([](std::shared_ptr<int> seen) -> Task<std::string> {
        auto shared = std::make_shared<std::string>("노트");
        auto concat = [t = std::make_unique<std::string>("노트"), shared] { return *t + *shared; };
        std::string got = co_await spawn_blocking(std::move(concat));
        auto store = [p = std::make_unique<int>(7), seen] { *seen = *p; };
        co_await spawn_blocking(std::move(store));
        // A use_count of 1 shows the concat lambda's copy of shared was already destroyed after
        // the blocking call.
        co_return got + std::to_string(shared.use_count());
    }(seen));
    EXPECT_EQ(text, "노트노트1");
    EXPECT_EQ(*seen, 7);
    // Only the test's own pointer remains, so the store lambda and its capture were destroyed too.
    EXPECT_EQ(seen.use_count(), 1);
}

TEST(Timer, SleepsAtLeastTheGivenTime) {
    auto start = std::chrono::steady_clock::now();
    block_on(sleep_for(30ms));
    // Only a lower bound is checked, since a timer may fire late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Timings, DefaultsAreTheProductValues) {
    Timings t;
    EXPECT_EQ(t.http_timeout, 20s);
    EXPECT_EQ(t.callback_deadline, 600s);
    EXPECT_EQ(t.callback_connection, 5s);
    EXPECT_EQ(t.debounce, 1200ms);
    EXPECT_EQ(t.debounce_freshness, 200ms);
    EXPECT_EQ(t.notice, 4s);
    EXPECT_EQ(t.ticker, 500ms);
    EXPECT_EQ(t.level_interval, 100ms);
    EXPECT_EQ(t.window_closer_pause, 250ms);
    EXPECT_EQ(t.window_closer_tries, 20u);
    EXPECT_EQ(t.max_reconnects, 8u);
    std::vector<long> waits;
    // backoff doubles from 1000 for each attempt and is capped at 15000, so attempts 5 to 8 all
    // wait the cap.
    for (std::uint32_t a = 1; a <= 8; ++a) waits.push_back(static_cast<long>(t.backoff(a).count()));
    EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 15000, 15000, 15000, 15000}));

    Timings fast;
    fast.http_timeout = 300ms;
    // set_timings replaces the process-wide values that timings() returns; the defaults are put
    // back so later tests start from them.
    set_timings(fast);
    EXPECT_EQ(timings().http_timeout, 300ms);
    set_timings(Timings{});
}

}  // namespace
}  // namespace mirevox
