#include "jobs/Job.h"

namespace zarnv2 {

Job::Job(std::shared_ptr<JobReport> report, File in, File out)
    : report(std::move(report)), in(std::move(in)), out(std::move(out)), files(JobFiles::claim(this->in, this->out)) {}

void Job::run() {
    setPriority(MIN_PRIORITY);
    try {
        files.check();  // files another job has: refused before anything is touched
        work();
        if (const std::exception_ptr failure = closeStreams()) std::rethrow_exception(failure);
    } catch (...) {
        report->failed(std::current_exception());
        closeStreams();  // what the failure left open; the failure shown is the one that ended the run
    }
    files.release();
    report->finished();
    finished = true;
}

std::exception_ptr Job::closeEach(std::initializer_list<std::function<void()>> steps) {
    std::exception_ptr first;
    for (const std::function<void()>& step : steps) {
        try {
            step();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    return first;
}

}  // namespace zarnv2
