/*
 * Ends the process and tells the path it was started with.
 */
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zarnv2 {

void exitProcess(int status) {
    // _Exit does not flush stdio buffers itself.
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string programPath() {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string first;
    // The kernel separates the arguments with NUL bytes.
    std::getline(cmdline, first, '\0');
    return first;
}

}  // namespace zarnv2
