/*
 * Runs queued tasks on a fixed set of threads. submit appends under the mutex and wakes one
 * worker; each worker loops on next until closing_ is set and the queue is empty. Tasks already
 * queued therefore still run before the joins in close return.
 */
#include "jobs/FramePipeline.h"

#include "platform/Throwable.h"

#include <algorithm>

namespace zarnv2 {

class FrameWorkers::Worker : public Thread {
public:
    explicit Worker(FrameWorkers& pool) : pool_(pool) {}

protected:
    void run() override {
        std::function<void()> task;
        while (pool_.next(task)) {
            try {
                task();
            } catch (...) {
                // Tasks keep their failures; one that escapes is written out
                // and the worker goes on.
                printUncaught("a frame worker", std::current_exception());
            }
            // Releases what the task captured before the worker waits in next, which may take
            // long.
            task = nullptr;
        }
    }

private:
    FrameWorkers& pool_;
};

int FrameWorkers::defaultThreads() {
    constexpr int kMost = 8;
    // One processor gives 0 threads, four give 3, and sixteen stop at 8.
    return std::clamp(Thread::availableProcessors() - 1, 0, kMost);
}

FrameWorkers::FrameWorkers(int threads) {
    try {
        for (int t = 0; t < threads; ++t) {
            auto w = std::make_shared<Worker>(*this);
            w->setPriority(Thread::MIN_PRIORITY);
            w->start();
            workers_.push_back(std::move(w));
        }
    } catch (...) {
        // No destructor runs when a constructor throws, so the threads already started, which hold
        // a reference to this pool, are joined here.
        close();
        throw;
    }
}

FrameWorkers::~FrameWorkers() { close(); }

void FrameWorkers::close() {
    {
        std::lock_guard lock(m_);
        closing_ = true;
    }
    cv_.notify_all();
    for (const auto& w : workers_) w->join();
}

void FrameWorkers::submit(std::function<void()> task) {
    {
        std::lock_guard lock(m_);
        tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
}

bool FrameWorkers::next(std::function<void()>& task) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

}  // namespace zarnv2
