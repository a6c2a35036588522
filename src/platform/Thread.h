#pragma once
// A thread as an object with a run operation. Create it with std::make_shared:
// the running thread keeps its object alive until run has returned.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zarnv2 {

class Thread : public std::enable_shared_from_this<Thread> {
public:
    static constexpr int MIN_PRIORITY = 1;
    static constexpr int NORM_PRIORITY = 5;
    static constexpr int MAX_PRIORITY = 10;

    virtual ~Thread() = default;

    void start();  // IllegalStateException when started twice
    void join();   // waits until run has returned
    bool isAlive() const;
    // 1 (lowest) to 10 (highest); best effort, a refused priority is no error.
    void setPriority(int priority);
    int getPriority() const { return priority_; }

    static void sleep(int64_t millis);
    // The processors this process may run on (at least 1): fewer than the
    // machine has when it is pinned to some of them.
    static int availableProcessors();
    static int64_t currentTimeMillis();

protected:
    virtual void run() = 0;

private:
    void applyPriority();
    std::atomic<int> priority_{NORM_PRIORITY};
    std::atomic<bool> started_{false};
    std::atomic<long> tid_{0};
    mutable std::mutex m_;
    std::condition_variable done_;
    bool running_ = false;
};

}  // namespace zarnv2
