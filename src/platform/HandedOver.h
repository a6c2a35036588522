#pragma once
// Hand-offs between threads through a queue or a wait that ThreadSanitizer
// cannot see into, such as Qt's event queue and QThread::wait while Qt itself
// is not built with it. The sender marks what it hands off, the receiver what
// it takes over: whatever was written before the mark on one side is ordered
// before the mark on the other. In other builds the marks compile to nothing.

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zarnv2 {

inline void handOff([[maybe_unused]] const void* what) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(what));
#endif
}

inline void takeOver([[maybe_unused]] const void* what) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(what));
#endif
}

// A call handed to another thread: its captures and everything its sender
// wrote before are ordered before it runs or is dropped unrun. Qt's queue
// frees the call in whichever thread lets go of it last, so what the call did
// is handed back for its destruction.
template <typename F>
class HandedOver {
public:
    explicit HandedOver(F f) : f_(std::move(f)) { handOff(this); }
    // Every move is a hand-off: the queue keeps a copy of its own.
    HandedOver(HandedOver&& other) : f_(std::move(other.f_)) { handOff(this); }
    HandedOver(const HandedOver&) = delete;
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() { takeOver(this); }

    void operator()() {
        takeOver(this);
        f_();
        handOff(this);
    }

private:
    F f_;
};

template <typename F>
HandedOver<std::decay_t<F>> handedOver(F&& f) {
    return HandedOver<std::decay_t<F>>(std::forward<F>(f));
}

}  // namespace zarnv2
