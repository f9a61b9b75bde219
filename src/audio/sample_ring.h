// The mono samples from the device callback (the one writer) to the resampler thread (the one
// reader) through a ring allocated once. The writer neither allocates nor locks nor waits: the
// two positions are atomics, samples that do not fit are dropped, and the reader sleeps on a
// counter that the writer bumps when it has written (once for a whole buffer) and when it ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace mirevox::audio {

// About five seconds at 48 kHz: far more than the resampler ever falls behind.
inline constexpr std::size_t kRingSamples = std::size_t{1} << 18;

namespace detail {

// The writer's side must be atomics the processor writes itself, never a lock the library hides.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

struct Ring {
    explicit Ring(std::size_t capacity) : samples(capacity) {}
    std::vector<float> samples;        // the capacity is a power of two
    std::atomic<std::uint64_t> head{0};  // samples written so far
    std::atomic<std::uint64_t> tail{0};  // samples read so far
    std::atomic<std::uint32_t> bumps{0};  // what the reader sleeps on
    std::atomic<bool> closed{false};
    std::atomic<bool> reader_alive{true};
#if defined(__linux__)
    std::atomic<std::uint32_t> sleeping{0};  // the reader is in (or on its way into) the kernel's wait
#endif

    void bump() {
#if defined(__linux__)
        // The count goes up before the writer looks for a sleeper, and the reader says it sleeps
        // before the kernel compares the count: either the writer sees it sleep, or the kernel
        // sees the new count and does not let it.
        bumps.fetch_add(1, std::memory_order_seq_cst);
        if (sleeping.load(std::memory_order_seq_cst) != 0) futex(FUTEX_WAKE_PRIVATE, 1);
#else
        bumps.fetch_add(1, std::memory_order_release);
        bumps.notify_one();
#endif
    }

    // Sleeps until `bumps` is no longer `seen` (or for no reason, now and then).
    void wait_for_bump(std::uint32_t seen) {
#if defined(__linux__)
        // Straight to the kernel: the standard library's wait first spins and yields the processor
        // a few times, a dozen system calls a second for a reader woken ten times a second.
        sleeping.fetch_add(1, std::memory_order_seq_cst);
        futex(FUTEX_WAIT_PRIVATE, seen);
        sleeping.fetch_sub(1, std::memory_order_seq_cst);
#else
        bumps.wait(seen, std::memory_order_acquire);
#endif
    }

#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    void futex(int op, std::uint32_t value) {
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&bumps), op, value, nullptr, nullptr, 0);
    }
#endif
};

// Closes the ring when the last copy of the writer goes.
struct WriterLife {
    explicit WriterLife(std::shared_ptr<Ring> r) : ring(std::move(r)) {}
    WriterLife(const WriterLife&) = delete;
    WriterLife& operator=(const WriterLife&) = delete;
    std::shared_ptr<Ring> ring;
    ~WriterLife() {
        ring->closed.store(true, std::memory_order_release);
        ring->bump();
    }
};

}  // namespace detail

class RingWriter {
public:
    RingWriter() = default;
    explicit RingWriter(std::shared_ptr<detail::Ring> ring)
        : life_(std::make_shared<detail::WriterLife>(std::move(ring))) {}

    // Appends what fits and wakes the reader; answers how many samples went in (none once the
    // reader is gone).
    std::size_t write(std::span<const float> samples) {
        const std::size_t n = append(samples);
        if (n > 0) wake();
        return n;
    }

    // Appends what fits without waking the reader, for a writer that hands on one buffer in
    // pieces and wakes it once at the end; answers how many samples went in.
    std::size_t append(std::span<const float> samples) {
        if (!life_) return 0;
        detail::Ring& r = *life_->ring;
        if (!r.reader_alive.load(std::memory_order_relaxed)) return 0;
        const std::size_t capacity = r.samples.size();
        const std::uint64_t head = r.head.load(std::memory_order_relaxed);
        const std::uint64_t tail = r.tail.load(std::memory_order_acquire);
        const std::size_t room = capacity - static_cast<std::size_t>(head - tail);
        const std::size_t n = samples.size() < room ? samples.size() : room;
        const std::size_t mask = capacity - 1;
        for (std::size_t k = 0; k < n; ++k) r.samples[(head + k) & mask] = samples[k];
        r.head.store(head + n, std::memory_order_release);
        return n;
    }

    // Wakes the reader for what was appended.
    void wake() {
        if (life_) life_->ring->bump();
    }

    // Gives up this copy; the last one to go ends the ring for the reader.
    void release() { life_.reset(); }

private:
    std::shared_ptr<detail::WriterLife> life_;
};

class RingReader {
public:
    RingReader() = default;
    explicit RingReader(std::shared_ptr<detail::Ring> ring) : ring_(std::move(ring)) {}
    RingReader(RingReader&&) noexcept = default;
    RingReader& operator=(RingReader&&) noexcept = default;
    ~RingReader() { release(); }

    // Waits until samples are there or the writer has gone; copies up to `out.size()` of them.
    // Answers 0 only once every sample is read and the writer has gone.
    std::size_t read(std::span<float> out) {
        if (!ring_ || out.empty()) return 0;
        detail::Ring& r = *ring_;
        for (;;) {
            const std::uint32_t seen = r.bumps.load(std::memory_order_acquire);
            if (const std::size_t n = take(out)) return n;
            if (r.closed.load(std::memory_order_acquire)) return take(out);  // what came right before the end
            r.wait_for_bump(seen);
        }
    }

    // The writer drops everything from now on.
    void release() {
        if (ring_) ring_->reader_alive.store(false, std::memory_order_relaxed);
        ring_.reset();
    }

private:
    std::size_t take(std::span<float> out) {
        detail::Ring& r = *ring_;
        const std::uint64_t tail = r.tail.load(std::memory_order_relaxed);
        const std::uint64_t head = r.head.load(std::memory_order_acquire);
        const std::size_t available = static_cast<std::size_t>(head - tail);
        const std::size_t n = available < out.size() ? available : out.size();
        const std::size_t mask = r.samples.size() - 1;
        for (std::size_t k = 0; k < n; ++k) out[k] = r.samples[(tail + k) & mask];
        r.tail.store(tail + n, std::memory_order_release);
        return n;
    }

    std::shared_ptr<detail::Ring> ring_;
};

// A ring of at least `capacity` samples (rounded up to a power of two).
inline std::pair<RingWriter, RingReader> sample_ring(std::size_t capacity = kRingSamples) {
    std::size_t size = 1;
    while (size < capacity) size <<= 1;
    auto ring = std::make_shared<detail::Ring>(size);
    return {RingWriter(ring), RingReader(ring)};
}

}  // namespace mirevox::audio
