#pragma once
// A job report for tests: keeps every call in order, and can act on a
// progress value (to stop a job at a known frame).

#include "jobs/JobReport.h"
#include "platform/Throwable.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zarnv2::test {

class RecordingJobReport : public JobReport {
public:
    // One entry per call: "progress 33", "speed <text>", "failed <Type> <message>", "finished".
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(m_);
        return events_;
    }
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : events()) {
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }

    std::function<void(int)> onProgress;  // called on the job's thread

    void progress(int percent) override {
        add("progress " + std::to_string(percent));
        if (onProgress) onProgress(percent);
    }
    void speed(const std::string& text) override { add("speed " + text); }
    void failed(std::exception_ptr error) override {
        const ErrorReport r = ErrorReport::of(error);
        add("failed " + r.typeName + " " + r.message.value_or("null"));
    }
    void finished() override { add("finished"); }

private:
    void add(std::string e) {
        std::lock_guard<std::mutex> lock(m_);
        events_.push_back(std::move(e));
    }
    mutable std::mutex m_;
    std::vector<std::string> events_;
};

}  // namespace zarnv2::test
