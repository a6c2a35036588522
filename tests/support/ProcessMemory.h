#pragma once
// The memory of this process as the kernel counts it, in KB.

#include <fstream>
#include <string>

namespace zarnv2::test {

// A field of /proc/self/status: "VmRSS:" (resident now) or "VmHWM:" (the
// resident peak); -1 when it is not there.
inline long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

// The resident peak starts again from what is resident now.
inline void resetPeakKb() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace zarnv2::test
