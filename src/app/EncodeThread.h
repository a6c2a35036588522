#pragma once
// The encode job: one WAV or MP3 input into one .zarnv2 file, on a thread of
// its own at the lowest priority. It shows its progress, speed, failures and
// end through a JobReport and knows no widget.

#include "app/JobFiles.h"
#include "app/JobReport.h"
#include "platform/File.h"
#include "platform/Thread.h"

#include <atomic>
#include <memory>

namespace zarnv2 {

class EncodeThread : public Thread {
public:
    // A stop request seen while this many frames or fewer are done is dropped.
    static constexpr int UNSTOPPABLE_FRAMES = 20;

    // Makes the job and starts it at once.
    static std::shared_ptr<EncodeThread> launch(std::shared_ptr<JobReport> e, File in, File out, int bitrate);

    // Does not start the thread (launch does; or std::make_shared, then start).
    // Claims the two files at once; a refusal is shown when the job runs.
    EncodeThread(std::shared_ptr<JobReport> e, File in, File out, int bitrate);

    // Asks the job to stop before its next frame; dropped while the job has
    // done 20 frames or fewer. Returns at once.
    void stop(int);
    bool isFinished() const { return finished; }
    // Frames written so far.
    int getFramesEncoded() const { return framesEncoded; }

    static int min(int a, int b) { return a < b ? a : b; }

protected:
    void run() override;

private:
    class Streams;
    void encodeFile(Streams& s);

    std::shared_ptr<JobReport> e;
    int bitrate;
    File in;
    File out;
    JobFiles::Claim files;  // taken when the job is made, in the order the jobs are asked for
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> framesEncoded{0};
};

}  // namespace zarnv2
