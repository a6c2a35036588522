#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

namespace zarnv2 {

void exitProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace zarnv2
