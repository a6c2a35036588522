#pragma once
// The encode job: one WAV or MP3 input into one .zarnv2 file. stop(0) asks it
// to stop before its next frame; the request is dropped while the job has
// done UNSTOPPABLE_FRAMES frames or fewer.

#include "jobs/Job.h"

#include <memory>

namespace zarnv2 {

class EncodeThread : public Job {
public:
    // A stop request seen while this many frames or fewer are done is dropped.
    static constexpr int UNSTOPPABLE_FRAMES = 20;

    // Makes the job and starts it at once.
    static std::shared_ptr<EncodeThread> launch(std::shared_ptr<JobReport> e, File in, File out, int bitrate);

    // Does not start the thread (launch does; or std::make_shared, then start).
    EncodeThread(std::shared_ptr<JobReport> e, File in, File out, int bitrate);
    ~EncodeThread() override;

    // Frames written so far.
    int getFramesEncoded() const { return framesDone; }

    static int min(int a, int b) { return a < b ? a : b; }

protected:
    void work() override;
    std::exception_ptr closeStreams() override;

private:
    class Streams;

    int bitrate;
    std::unique_ptr<Streams> streams_;
};

}  // namespace zarnv2
