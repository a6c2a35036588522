#pragma once
// A job report without a window: failures go to the standard error stream as
// the error dialog would show them; progress is not shown.

#include "jobs/JobReport.h"

#include <atomic>
#include <mutex>

namespace zarnv2 {

class ConsoleJobReport : public JobReport {
public:
    void progress(int) override {}
    void speed(const std::string& text) override;
    void failed(std::exception_ptr error) override;
    void finished() override {}

    bool hasFailed() const { return failed_; }
    std::string lastSpeed() const;

private:
    mutable std::mutex m_;
    std::string speed_;
    std::atomic<bool> failed_{false};
};

}  // namespace zarnv2
