/*
 * Runs FramePipeline and FrameWorkers on small integer jobs whose results are easy to work out
 * separately. A read callback fills a Slot from its frame number, a work callback computes the
 * output with a carry from the frame before, and take(i) hands the slot to the test. Frames are
 * taken in ascending order from 0. The pool is declared before the pipeline using it, so the
 * pipeline is destroyed first.
 */
#include "jobs/FramePipeline.h"

#include "platform/Throwable.h"
#include "support/OneProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <sched.h>

using namespace zarnv2;

namespace {

struct Slot {
    int in = 0;
    int64_t out = 0;
};

// out = this frame's input plus the one before it: a carry across frames.
struct Sum {
    int before = 0;
};

using Pipeline = FramePipeline<Slot, Sum>;

// The carry is read before it is replaced; the other way round, a frame would add its own input
// twice. Inputs 3 and 10 give frame 1 the output 13 and leave 10 for frame 2.
Pipeline::Work addBefore() {
    return [](Slot& s, Sum& carry) {
        s.out = static_cast<int64_t>(s.in) + carry.before;
        carry.before = s.in;
    };
}

// Sets the carry to what addBefore leaves after the same slot, from its input alone. A batch
// starting at frame 5 is primed with frame 4's 31, so its first output is 38 + 31 = 69.
Pipeline::Prime primeWithBefore() {
    return [](const Slot& previous, Sum& carry) { carry.before = previous.in; };
}

// Differs for each frame and is not 0 for frame 0, so a lost carry or a swapped frame changes a
// sum.
int inputOf(int frame) { return frame * 7 + 3; }

}  // namespace

TEST(FramePipeline, GivesEveryFrameInOrderWithItsCarryAcrossBatches) {
    for (int threads : {0, 1, 3}) {
        // A batch of 1 puts a boundary at every frame; 333 divides by neither 5 nor 64, so the
        // last batch is partial (3 and 13 frames).
        for (int batch : {1, 5, 64}) {
            FrameWorkers workers(threads);
            const int n = 333;
            int reads = 0;
            Pipeline p(workers, n, [&reads](int i, Slot& s) { ++reads, s.in = inputOf(i); }, addBefore(), batch,
                       primeWithBefore());
            for (int i = 0; i < n; ++i) {
                const int64_t before = i == 0 ? 0 : inputOf(i - 1);
                ASSERT_EQ(p.take(i).out, inputOf(i) + before) << i << " in batches of " << batch;
            }
            // Priming a batch from the previous slot must not read that frame again.
            EXPECT_EQ(reads, n);
        }
    }
}

TEST(FramePipeline, FailuresBelongToTheirFrameAndNothingIsReadAfterAFailedRead) {
    struct Case {
        int failedRead;  // -1: none
        int failedWork;
        // The lower of the frames that fail: with a read failing at 30 and work at 12, take(12)
        // throws the work's error.
        int firstFailure;
    };
    for (const Case& c : {Case{40, -1, 40}, Case{-1, 25, 25}, Case{30, 12, 12}, Case{12, 30, 12}, Case{0, -1, 0}}) {
        for (int threads : {0, 2}) {
            FrameWorkers workers(threads);
            int lastRead = -1;
            Pipeline p(
                workers, 100,
                [&](int i, Slot& s) {
                    if (i == c.failedRead) throw IOException("read " + std::to_string(i));
                    // Set only after the throw above is passed, so it stays -1 when frame 0 fails
                    // to read.
                    lastRead = i;
                    s.in = i;
                },
                [&c](Slot& s, Sum&) {
                    if (s.in == c.failedWork) throw IndexOutOfBoundsException("work " + std::to_string(s.in));
                    s.out = s.in;
                },
                8);
            // Frames ahead of the failure still give their results, even if the failure has
            // already happened in a worker.
            for (int i = 0; i < c.firstFailure; ++i) ASSERT_EQ(p.take(i).out, i);
            try {
                p.take(c.firstFailure);
                FAIL() << "frame " << c.firstFailure << " should fail";
            } catch (const Throwable& e) {
                const bool readFirst = c.firstFailure == c.failedRead;
                EXPECT_EQ(e.getMessage().value_or(""), (readFirst ? "read " : "work ") + std::to_string(c.firstFailure));
            }
            // When work fails first, how far reading got depends on timing, so only the upper
            // bound is checked. When the read fails first, each earlier frame must have been read.
            if (c.failedRead >= 0) {
                EXPECT_LT(lastRead, c.failedRead);
            }
            if (c.firstFailure == c.failedRead) {
                EXPECT_EQ(lastRead, c.failedRead - 1);
            }
        }
    }
}

// With no workers (one processor), each frame is read and worked on in the
// caller's thread, when it is taken and not before.
TEST(FramePipeline, WithoutWorkersReadsAndWorksInTheTakingThread) {
    FrameWorkers none(0);
    EXPECT_EQ(none.size(), 0);
    const std::thread::id caller = std::this_thread::get_id();
    int reads = 0;
    Pipeline p(
        none, 10, [&](int i, Slot& s) { ++reads, s.in = inputOf(i); },
        [caller](Slot& s, Sum& carry) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            addBefore()(s, carry);
        },
        4);
    for (int i = 0; i < 10; ++i) {
        // Exactly i reads before frame i is taken: the batch size of 4 causes no reading ahead.
        EXPECT_EQ(reads, i);
        ASSERT_EQ(p.take(i).out, inputOf(i) + (i == 0 ? 0 : inputOf(i - 1)));
    }
    // A frame that has been taken cannot be taken again.
    EXPECT_THROW(p.take(3), IllegalStateException);
}

// A job pinned to one processor gets no workers; with more, one per
// processor beyond the job's own.
TEST(FramePipeline, WorkersFollowTheProcessorsTheProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::thread([] {
        const test::OneProcessor one;
        EXPECT_EQ(Thread::availableProcessors(), 1);
        EXPECT_EQ(FrameWorkers::defaultThreads(), 0);
        EXPECT_EQ(FrameWorkers().size(), 0);
    }).join();
    const int processors = CPU_COUNT(&all);
    EXPECT_EQ(Thread::availableProcessors(), processors);
    // One processor gives 0 workers, four give 3, and nine or more give 8.
    EXPECT_EQ(FrameWorkers::defaultThreads(), std::clamp(processors - 1, 0, 8));
}

TEST(FramePipeline, EndingEarlyDropsTheWorkAheadWithoutWaitingForIt) {
    FrameWorkers workers(2);
    std::atomic<int> worked{0};
    {
        Pipeline p(
            workers, 100000, [](int i, Slot& s) { s.in = i; },
            [&worked](Slot& s, Sum&) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                s.out = s.in;
                // Counted after the sleep, so only finished frames show; atomic because two
                // workers add to it.
                ++worked;
            },
            4);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p.take(i).out, i);
    }
    const int atTheEnd = worked;
    EXPECT_LT(atTheEnd, 100);  // a few batches ahead, not the whole job
    // Long enough for a leftover worker to finish many 200 microsecond frames and change the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worked.load(), atTheEnd);  // and nothing runs once the pipeline is gone
}

TEST(FrameWorkers, TaskThatThrowsIsWrittenOutAndTheWorkerGoesOn) {
    std::atomic<int> ran{0};
    testing::internal::CaptureStderr();
    {
        FrameWorkers workers(1);
        // With a single worker, the second task can run only if that thread outlives this
        // exception.
        workers.submit([] { throw IllegalStateException("lost task"); });
        workers.submit([&ran] { ++ran; });
    }  // runs what was submitted
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1);
    // rfind from position 0 tests for a prefix, so more text may follow the message.
    EXPECT_EQ(err.rfind("Exception in a frame worker: IllegalStateException lost task\n", 0), 0u) << err;
}
