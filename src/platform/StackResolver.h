#pragma once
// Looks up the symbols of captured call stacks on one long-lived thread.
//
// The debug-information reader behind the stack traces keeps a state of its
// own per thread that looks symbols up (tens of MB: the program's parsed
// debug information) and never frees it. Every job runs on a thread of its
// own, so looking up on the failing thread would keep that much for every
// failure; looked up here, the process keeps one state whatever the number
// of threads.

#include <functional>

namespace zarnv2 {

class StackResolver {
public:
    // Runs `lookup` on the resolver thread and returns once it has run (runs
    // it at once when called there); what it throws is thrown here.
    static void run(const std::function<void()>& lookup);
};

}  // namespace zarnv2
