#pragma once
// The decode job: one .zarnv2 file into one WAV file. stop(0) asks it to end
// after the frame it is decoding.

#include "jobs/Job.h"

#include <memory>

namespace zarnv2 {

class BufferedInputStream;
class FileInputStream;
class WavWriter;

class DecodeThread : public Job {
public:
    // Makes the job and starts it at once.
    static std::shared_ptr<DecodeThread> launch(std::shared_ptr<JobReport> d, File in, File out);

    // Does not start the thread (launch does; or std::make_shared, then start).
    DecodeThread(std::shared_ptr<JobReport> d, File in, File out);
    ~DecodeThread() override;

    // Frames decoded so far.
    int getFramesDecoded() const { return framesDone; }

protected:
    void work() override;
    std::exception_ptr closeStreams() override;

private:
    std::unique_ptr<FileInputStream> file_;
    std::unique_ptr<BufferedInputStream> input_;  // over file_
    std::unique_ptr<WavWriter> waos;
};

}  // namespace zarnv2
