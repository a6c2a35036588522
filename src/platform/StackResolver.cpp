#include "platform/StackResolver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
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

}  // namespace

void StackResolver::run(const std::function<void()>& lookup) {
    // Made on first use and never destroyed: threads still running while the
    // process ends may need it, and the thread ends with the process.
    static ResolverThread* const resolver = new ResolverThread();
    resolver->run(lookup);
}

}  // namespace zarnv2
