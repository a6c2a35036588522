#pragma once
// Plays the playlist from the player tab's current index: each entry's header
// is read, a line is opened, and the frames are decoded into it one by one.
// Pause (the play button's flag), stop, seek and switch requests come from the
// GUI thread; every widget change is handed to the GUI thread in order.
//
// Only the tab's current thread (its `t`) changes the widgets and the index:
// a thread that was stopped and replaced ends without touching either, so a
// new playback never shows what an old one's reset left behind.

#include "platform/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zarnv2 {

class AudioOutputLine;
class FileInputStream;
class ZarnFile;
class PlayerParent;

class PlayThread : public Thread {
public:
    // Started at once unless `stopped`: a stopped one only stands for a
    // player with no playback running.
    static std::shared_ptr<PlayThread> create(PlayerParent* parent, bool stopped);
    PlayThread(PlayerParent* parent, bool stopped);
    ~PlayThread() override;

    // Asks the thread to end after its current frame or pause step. A switch
    // that the thread has not acted on yet is completed here, so the index
    // lands where Last or Next meant it to.
    void stop(int);
    // Asks the thread to go on at `frame`: frame and flag travel as one unit,
    // so the thread's own step to the next frame cannot shift or lose it.
    void setFrame(int frame);
    // Last and Next while this thread plays: moves the index by `step` now
    // and asks the thread to cut the entry short and add `share` to it (its
    // end-of-entry step, fixed here so that a change of the repeat state in
    // between cannot unbalance the two). False, with nothing changed, once the
    // thread no longer takes switches (stopped or ending).
    // Call under the player's playbackLock.
    bool requestSwitch(int step, int share);
    // Adds to the index what a pending switch still owes it, so that the index
    // names the entry the switch leads to; the entry is still cut short.
    // Under playbackLock.
    void settleSwitch();

    PlayerParent* parent;
    std::atomic<bool> stopped;
    std::atomic<bool> change{false};  // cut the current entry short

protected:
    void run() override;

private:
    struct SeekRequest {
        int n = 0;
        bool rePos = false;
    };
    enum class Cut { None, Stop, Switch };
    struct EntryEnd {
        Cut cut = Cut::None;
        int decoded = 0;  // frames that went to the line
    };
    // How a pass over the list ended.
    struct Pass {
        int lastStep = 0;  // what the last entry's end added to the index
        int stepped = 0;   // the index that step gave, so a stop right after can take it back
        bool dry = false;  // a whole pass played no frame: looping on would only spin
    };

    void playList();
    // Plays entries from the current index until the list ends, a stop, or a dry pass.
    Pass playPass(int& silent);
    // After a pass: whether to go round again (repeat, or a late switch); otherwise ends the playback.
    bool goOn(const Pass& pass);
    EntryEnd playEntry();
    // The pending seek, cleared; none when no request came.
    std::optional<int> takeSeek();
    void reposition(const ZarnFile& entry, int n, int frameLength);
    // Acts on a pending switch: settles it and clears the request; false when
    // none was pending. Under playbackLock.
    bool takeSwitch();
    bool isCurrent() const;  // under playbackLock
    // Ends the playback: takes a pending switch and no more. Under playbackLock.
    void finish();
    void reset();
    void releaseEntry();
    // Hands a widget change to the GUI thread, applied only while this thread is current.
    template <typename F>
    void show(F f);

    std::unique_ptr<AudioOutputLine> sdl;
    std::unique_ptr<FileInputStream> fis;
    std::mutex seekLock_;
    SeekRequest seek_;
    int switchShare_ = 0;  // under playbackLock
};

}  // namespace zarnv2
