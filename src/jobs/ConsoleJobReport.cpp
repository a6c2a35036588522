/*
 * Guards the latest speed text with a mutex and keeps the failure flag atomic, so other threads
 * can read both while a job is reporting.
 */
#include "jobs/ConsoleJobReport.h"

#include "platform/Throwable.h"

#include <cstdio>

namespace zarnv2 {

void ConsoleJobReport::speed(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_);
    speed_ = text;
}

std::string ConsoleJobReport::lastSpeed() const {
    std::lock_guard<std::mutex> lock(m_);
    return speed_;
}

void ConsoleJobReport::failed(std::exception_ptr error) {
    failed_ = true;
    std::fputs(ErrorReport::of(error).text().c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace zarnv2
