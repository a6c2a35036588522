#pragma once

namespace zarnv2 {

// Ends the process at once with `status`, whatever other threads are doing:
// standard streams are flushed, no destructors or exit handlers run.
[[noreturn]] void exitProcess(int status);

}  // namespace zarnv2
