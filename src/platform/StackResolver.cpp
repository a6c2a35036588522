#include "platform/StackResolver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

namespace zarnv2 {

namespace {

class ResolverThread {
public:
    ResolverThread() : thread_([this] { serve(); }) { id_ = thread_.get_id(); }

    void run(const std::function<void()>& lookup) {
        if (std::this_thread::get_id() == id_) {
            lookup();
            return;
        }
        Request r;
        r.lookup = &lookup;
        {
            std::lock_guard lock(m_);
            queue_.push_back(&r);
        }
        cv_.notify_all();
        std::unique_lock lock(m_);
        cv_.wait(lock, [&r] { return r.done; });
        if (r.failure) std::rethrow_exception(r.failure);
    }

private:
    struct Request {
        const std::function<void()>* lookup = nullptr;
        std::exception_ptr failure;
        bool done = false;  // guarded by m_
    };

    [[noreturn]] void serve() {
        for (;;) {
            Request* r;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return !queue_.empty(); });
                r = queue_.front();
                queue_.pop_front();
            }
            std::exception_ptr failure;
            try {
                (*r->lookup)();
            } catch (...) {
                failure = std::current_exception();  // the caller's to handle
            }
            {
                std::lock_guard lock(m_);
                r->failure = failure;
                r->done = true;
            }
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Request*> queue_;
    std::thread thread_;
    std::thread::id id_;
};

// The resolver of this process, made on first use and never destroyed:
// threads still running while the process ends may need it, and its thread
// ends with the process. A child made by fork has no such thread: it makes
// its own.
std::mutex making;
ResolverThread* current = nullptr;  // guarded by making

void forgetInChild() {
    new (&making) std::mutex();  // another thread may have held it at the fork
    current = nullptr;
}

ResolverThread& resolver() {
    std::lock_guard lock(making);
    if (current == nullptr) {
        [[maybe_unused]] static const int registered = ::pthread_atfork(nullptr, nullptr, forgetInChild);
        current = new ResolverThread();
    }
    return *current;
}

}  // namespace

void StackResolver::run(const std::function<void()>& lookup) { resolver().run(lookup); }

}  // namespace zarnv2
