#pragma once
// A job report for a tab: the bar's value and tool tip and the tab's idle
// state, each change handed to the GUI thread in the order the job makes it;
// failures in the error dialog, the job waiting until it is closed.

#include "jobs/JobReport.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>

namespace zarnv2 {

class JZarnProgressBar;

class BarJobReport : public JobReport {
public:
    // `idle` runs on the GUI thread when the job has ended; nothing runs once
    // `tab` is gone. `bar` belongs to `tab`.
    BarJobReport(QWidget* tab, JZarnProgressBar* bar, std::function<void()> idle);

    void progress(int percent) override;
    void speed(const std::string& text) override;
    void failed(std::exception_ptr error) override;
    void finished() override;

private:
    void post(std::function<void()> change);

    QPointer<QWidget> tab_;
    JZarnProgressBar* bar_;
    std::function<void()> idle_;
    std::atomic<int> shown_{-1};  // the value last handed on: a bar set to it again looks the same
};

}  // namespace zarnv2
