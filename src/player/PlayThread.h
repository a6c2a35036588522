#pragma once
// Plays the playlist from the player tab's current index: each entry's header
// is read, a line is opened, and the frames are decoded into it one by one.
// Pause (the play button's flag), stop, seek and switch requests come from the
// GUI thread; every widget change is handed to the GUI thread in order.

#include "platform/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zarnv2 {

class AudioOutputLine;
class FileInputStream;
class ZarnFile;
class ZarnV2;

class PlayThread : public Thread {
public:
    // Started at once unless `stopped`: a stopped one only stands for a
    // player with no playback running.
    static std::shared_ptr<PlayThread> create(ZarnV2* parent, bool stopped);
    PlayThread(ZarnV2* parent, bool stopped);
    ~PlayThread() override;

    // Asks the thread to end after its current frame or pause step.
    void stop(int) { stopped = true; }
    // Asks the thread to go on at `frame`: frame and flag travel as one unit,
    // so the thread's own step to the next frame cannot shift or lose it.
    void setFrame(int frame);

    ZarnV2* parent;
    std::atomic<bool> stopped;
    std::atomic<bool> change{false};  // cut the current entry short

protected:
    void run() override;

private:
    struct SeekRequest {
        int n = 0;
        bool rePos = false;
    };

    void playEntry();
    // The pending seek, cleared; none when no request came.
    std::optional<int> takeSeek();
    void reposition(const ZarnFile& entry, int n, int frameLength);
    void reset();
    void releaseEntry();

    std::unique_ptr<AudioOutputLine> sdl;
    std::unique_ptr<FileInputStream> fis;
    std::mutex seekLock_;
    SeekRequest seek_;
};

}  // namespace zarnv2
