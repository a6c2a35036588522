#pragma once
// What the encode and decode jobs have alike: a thread of their own at the
// lowest priority over one input and one output file, which it claims when it
// is made (JobFiles). A run checks the claim, does the job's work, then closes
// every stream the work opened; the first failure of either is shown (the
// streams are still all closed), the files are given back and the end is
// reported. The job knows no widget: all it shows goes through its JobReport.

#include "jobs/JobFiles.h"
#include "jobs/JobReport.h"
#include "platform/File.h"
#include "platform/Thread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

namespace zarnv2 {

class Job : public Thread {
public:
    // Asks the job to stop; each job says when it heeds the request. Returns at once.
    void stop(int) { stopped = true; }
    bool isFinished() const { return finished; }

protected:
    // Does not start the thread. Claims the two files at once; a refusal is
    // shown when the job runs.
    Job(std::shared_ptr<JobReport> report, File in, File out);

    void run() final;
    // The job itself; a failure ends it.
    virtual void work() = 0;
    // Closes whatever work() has opened, each stream once; the first failure
    // among them, or none. Nothing is left open afterwards, so a second call
    // closes nothing.
    virtual std::exception_ptr closeStreams() = 0;

    // Runs every step, in order and each once, the later ones also after one
    // has failed; returns the first failure.
    static std::exception_ptr closeEach(std::initializer_list<std::function<void()>> steps);

    std::shared_ptr<JobReport> report;
    File in;
    File out;
    std::atomic<bool> stopped{false};
    std::atomic<int> framesDone{0};

private:
    JobFiles::Claim files;  // taken when the job is made, in the order the jobs are asked for
    std::atomic<bool> finished{false};
};

}  // namespace zarnv2
