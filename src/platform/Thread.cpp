/*
 * Runs an object's run on a detached system thread and lets others wait for it through running_,
 * which m_ guards and done_ signals. The new thread holds a shared pointer to its object, so start
 * needs an object that a shared_ptr already owns. Priorities become Linux nice values, applied by
 * the thread itself or, once tid_ is known, by setPriority.
 */
#include "platform/Thread.h"

#include "platform/Throwable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace zarnv2 {

void Thread::start() {
    // The flag is tested and set in one step and never cleared, so an object runs once even if two
    // threads call start together.
    if (started_.exchange(true)) throw IllegalStateException();
    std::shared_ptr<Thread> self = shared_from_this();
    {
        std::lock_guard<std::mutex> lock(m_);
        // Set before the thread exists, so a join right after start waits even if the thread has
        // not been scheduled yet.
        running_ = true;
    }
    std::thread([self] {
        self->tid_ = static_cast<long>(::syscall(SYS_gettid));
        self->applyPriority();
        try {
            self->run();
        } catch (...) {
            // run reports its own failures; one that escapes it ends the
            // thread here and is written out, never dropped.
            char where[32];
            std::snprintf(where, sizeof where, "thread %ld", self->tid_.load());
            printUncaught(where, std::current_exception());
        }
        std::lock_guard<std::mutex> lock(self->m_);
        self->running_ = false;
        self->done_.notify_all();
    }).detach();
}

void Thread::join() {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return !running_; });
}

bool Thread::isAlive() const {
    std::lock_guard<std::mutex> lock(m_);
    return running_;
}

void Thread::setPriority(int priority) {
    if (priority < MIN_PRIORITY || priority > MAX_PRIORITY) throw IllegalArgumentException();
    priority_ = priority;
    // While tid_ is 0 there is no thread to change; the new thread stores tid_ first and reads
    // priority_ afterwards, so it picks the value up.
    if (tid_ != 0) applyPriority();
}

void Thread::applyPriority() {
    // Linux gives each thread its own nice value: 1 → 19, 5 → 0, 10 → -10.
    const int p = priority_;
    // Integer division rounds: priority 3 gives 2 * 19 / 4 = 9, priority 7 gives -4.
    const int nice = p <= NORM_PRIORITY ? (NORM_PRIORITY - p) * 19 / 4 : -(p - NORM_PRIORITY) * 2;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_.load()), nice);  // refusal is fine
}

int Thread::availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

void Thread::sleep(int64_t millis) {
    if (millis < 0) throw IllegalArgumentException("timeout value is negative");
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

int64_t Thread::currentTimeMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zarnv2
