#pragma once
// Frames of a job worked on ahead of the job by a few threads of its own.
//
// A job's frames split into three stages: reading a frame's input (in frame
// order, on the job's thread), the coding work (on a worker), and what must
// follow frame order again (progress, writing; on the job's thread).
// FramePipeline reads frames in batches, hands each batch to a worker, which
// works on its frames in order (so work may carry something from a frame to
// the next, as the decoder's tails), and gives the results back in frame
// order. Whatever it has read or worked on past the point where the job ends
// is dropped, never seen by the job. With no workers (one processor) each
// frame is read and worked on in the job's own thread when it is taken.

#include "platform/Thread.h"
#include "platform/Throwable.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

// The threads of one job, at the lowest priority as the job itself.
class FrameWorkers {
public:
    // One thread per processor beyond the job's own, at most 8 (a decode and
    // two encodes may run side by side); none on a single processor.
    static int defaultThreads();

    explicit FrameWorkers(int threads = defaultThreads());
    // Runs what was submitted, then ends the threads and waits for them.
    ~FrameWorkers();
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;

    int size() const { return static_cast<int>(workers_.size()); }
    // task runs on one of the threads; it must not throw.
    void submit(std::function<void()> task);

private:
    class Worker;
    void close();
    bool next(std::function<void()>& task);  // false once closing with nothing left

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool closing_ = false;
    std::vector<std::shared_ptr<Worker>> workers_;
};

// Nothing carried from frame to frame.
struct NoCarry {};

// Slot: one frame's data between the stages. Carry: what the work of a frame
// hands on to the work of the next (a worker works on a batch of frames in
// order, so it carries this itself; a batch's first frame gets it from
// prime, given a copy of the frame before the batch as read).
template <typename Slot, typename Carry = NoCarry>
class FramePipeline {
public:
    // read(i, slot) fills frame i's slot on the job's thread, frames in
    // ascending order (slots are reused: read sets all of a slot); work(slot,
    // carry) runs on a worker. Either may throw: the failure belongs to that
    // frame, and no frame after it is read.
    using Read = std::function<void(int frame, Slot& slot)>;
    using Work = std::function<void(Slot& slot, Carry& carry)>;
    // prime(previous, carry) sets up a batch's carry from the frame before it;
    // the first batch starts from Carry{}. A prime that fails fails the
    // batch's first frame (the frame before it failed already).
    using Prime = std::function<void(const Slot& previous, Carry& carry)>;

    FramePipeline(FrameWorkers& workers, int frames, Read read, Work work, int batchFrames, Prime prime = nullptr)
        : workers_(workers),
          frames_(frames),
          batch_(batchFrames < 1 ? 1 : batchFrames),
          depth_(2 * workers.size()),
          read_(std::move(read)),
          work_(std::move(work)),
          prime_(std::move(prime)),
          shared_(std::make_shared<Shared>()) {}

    // Drops the work not begun and waits for the work under way.
    ~FramePipeline() {
        std::unique_lock lock(shared_->m);
        shared_->cancelled = true;
        shared_->cv.wait(lock, [this] { return shared_->running == 0; });
    }
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Frame i's slot once worked on, valid until the next call; i goes 0, 1,
    // 2, ... below the frame count, one call per frame, and no call follows a
    // failure. Rethrows the failure of frame i's reading or work.
    Slot& take(int i) {
        if (workers_.size() == 0) return takeHere(i);
        while (!window_.empty() && i >= window_.front()->first + batch_) {
            spare_.push_back(std::move(window_.front()));
            window_.pop_front();
        }
        while (static_cast<int>(window_.size()) < depth_ && readMore()) {
        }
        if (window_.empty() || i < window_.front()->first) {
            throw IllegalStateException("Frame " + std::to_string(i) + " taken out of order");
        }
        Batch& b = *window_.front();
        {
            std::unique_lock lock(shared_->m);
            shared_->cv.wait(lock, [&b] { return b.done; });
        }
        const int k = i - b.first;
        if (b.failed >= 0 && k >= b.failed) std::rethrow_exception(b.error);
        return b.slots[static_cast<size_t>(k)];
    }

private:
    struct Batch {
        int first = 0;
        int count = 0;  // slots read
        std::vector<Slot> slots;
        std::optional<Slot> previous;  // the frame before, for prime
        int failed = -1;                // the first failed frame within the batch
        std::exception_ptr error;
        bool done = false;  // guarded by Shared::m
    };
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        int running = 0;  // batches submitted and not yet done
        std::atomic<bool> cancelled{false};
    };

    // Frame i read and worked on here, in the job's thread.
    Slot& takeHere(int i) {
        if (i != next_) throw IllegalStateException("Frame " + std::to_string(i) + " taken out of order");
        ++next_;
        read_(i, here_);
        work_(here_, carry_);
        return here_;
    }

    // Reads the next batch and hands it to a worker; false when every frame
    // has been read or a read has failed.
    bool readMore() {
        if (next_ >= frames_ || readFailed_) return false;
        std::shared_ptr<Batch> b = spareBatch();
        const int n = frames_ - next_ < batch_ ? frames_ - next_ : batch_;
        if (static_cast<int>(b->slots.size()) < n) b->slots.resize(static_cast<size_t>(n));
        b->first = next_;
        b->previous = std::move(last_);
        last_.reset();
        std::exception_ptr readError;
        for (; b->count < n; ++b->count) {
            try {
                read_(next_ + b->count, b->slots[static_cast<size_t>(b->count)]);
            } catch (...) {
                readError = std::current_exception();
                readFailed_ = true;
                break;
            }
        }
        // A copy now: the worker of this batch may change its slots.
        if (prime_ && b->count > 0) last_ = b->slots[static_cast<size_t>(b->count - 1)];
        next_ += n;
        {
            std::lock_guard lock(shared_->m);
            ++shared_->running;
        }
        window_.push_back(b);
        workers_.submit([b, readError, shared = shared_, this] { workOn(*b, readError, *shared); });
        return true;
    }

    std::shared_ptr<Batch> spareBatch() {
        if (spare_.empty()) return std::make_shared<Batch>();
        std::shared_ptr<Batch> b = std::move(spare_.back());
        spare_.pop_back();
        b->count = 0;
        b->failed = -1;
        b->error = nullptr;
        b->done = false;
        return b;
    }

    // On a worker; the pipeline outlives it (its destructor waits).
    void workOn(Batch& b, std::exception_ptr readError, Shared& shared) const {
        int failed = -1;
        std::exception_ptr error;
        Carry carry{};
        int k = 0;
        try {
            if (b.previous && prime_) prime_(*b.previous, carry);
            for (; k < b.count && !shared.cancelled; ++k) work_(b.slots[static_cast<size_t>(k)], carry);
        } catch (...) {
            failed = k;
            error = std::current_exception();
        }
        if (failed < 0 && readError) {
            failed = b.count;
            error = readError;
        }
        std::lock_guard lock(shared.m);
        b.failed = failed;
        b.error = error;
        b.done = true;
        --shared.running;
        shared.cv.notify_all();
    }

    FrameWorkers& workers_;
    const int frames_;
    const int batch_;
    const int depth_;
    const Read read_;
    const Work work_;
    const Prime prime_;
    std::shared_ptr<Shared> shared_;
    std::deque<std::shared_ptr<Batch>> window_;
    std::vector<std::shared_ptr<Batch>> spare_;
    std::optional<Slot> last_;  // the frame read last, for the next batch's prime
    Slot here_{};               // the frame of takeHere, and what it carries on
    Carry carry_{};
    int next_ = 0;              // the next frame to read
    bool readFailed_ = false;
};

}  // namespace zarnv2
