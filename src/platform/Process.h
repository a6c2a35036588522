#pragma once

#include <string>

namespace zarnv2 {

// Ends the process at once with `status`, whatever other threads are doing:
// standard streams are flushed, no destructors or exit handlers run.
[[noreturn]] void exitProcess(int status);

// The path the program was started as (its first command-line word, as
// given: possibly relative or a bare name); empty when it cannot be read.
std::string programPath();

}  // namespace zarnv2
