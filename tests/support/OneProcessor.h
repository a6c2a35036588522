#pragma once
// Pins the calling thread to the first processor it may use, as `taskset -c`
// pins a program, until the object goes. Threads it starts meanwhile inherit
// the pinning, so a job started from it sees one processor.

#include <gtest/gtest.h>
#include <sched.h>

#include <stdexcept>

namespace zarnv2::test {

class OneProcessor {
public:
    OneProcessor() {
        if (sched_getaffinity(0, sizeof before_, &before_) != 0) throw std::runtime_error("no affinity");
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &before_)) {
                CPU_SET(c, &one);
                break;
            }
        }
        if (sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("cannot pin");
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t before_;
};

// Runs body(false) on the processors the process may use, then, unless that
// failed fatally, body(true) pinned to one: a job with workers, and without.
template <typename Body>
void onAllProcessorsThenOnOne(Body&& body) {
    body(false);
    if (::testing::Test::HasFatalFailure()) return;
    const OneProcessor one;
    body(true);
}

}  // namespace zarnv2::test
