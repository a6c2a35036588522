#pragma once
// The decode job: one .zarnv2 file into one WAV file, on a thread of its own
// at the lowest priority. It shows its progress, speed, failures and end
// through a JobReport and knows no widget.

#include "app/JobFiles.h"
#include "app/JobReport.h"
#include "platform/File.h"
#include "platform/Thread.h"

#include <atomic>
#include <memory>

namespace zarnv2 {

class DecodeThread : public Thread {
public:
    // Makes the job and starts it at once.
    static std::shared_ptr<DecodeThread> launch(std::shared_ptr<JobReport> d, File in, File out);

    // Does not start the thread (launch does; or std::make_shared, then start).
    // Claims the two files at once; a refusal is shown when the job runs.
    DecodeThread(std::shared_ptr<JobReport> d, File in, File out);

    // Asks the job to end after the frame it is decoding; returns at once.
    void stop(int);
    bool isFinished() const { return finished; }
    // Frames decoded so far.
    int getFramesDecoded() const { return framesDecoded; }

protected:
    void run() override;

private:
    struct Streams;
    void decodeFile(Streams& s);

    std::shared_ptr<JobReport> d;
    File in;
    File out;
    JobFiles::Claim files;  // taken when the job is made, in the order the jobs are asked for
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> framesDecoded{0};
};

}  // namespace zarnv2
