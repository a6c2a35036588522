#pragma once

#include "platform/Thread.h"

#include <atomic>
#include <mutex>

namespace zarnv2 {

class ZarnV2;
struct Settings;

// Saves a window's settings to "ZarnV2.ini"; as a thread, the autosave: at once,
// then every 60 s, until a save fails.
class IniWriter : public Thread {
public:
    static constexpr int AUTOSAVE_PERIOD_MS = 60000;
    explicit IniWriter(ZarnV2* parent) : parent(parent) {}
    // Starts the autosave of a window: a thread of its own.
    static void startAutosave(ZarnV2* parent);
    // Writes the window's settings, replacing the file whole (Settings::write).
    void save();
    // The one place where a window's objects give their settings.
    static Settings settingsOf(const ZarnV2* parent);
    // Autosaves started whose first save, the one at once, has not ended yet:
    // until then the folder the program runs in is about to be written.
    static int firstSavesPending() { return pending(); }
    // Held by every save from start to end, so saves of all windows and the
    // closing save go one at a time, and a change of the working directory
    // made under it never splits a save between two folders.
    static std::mutex& saveLock();

    ZarnV2* parent;

protected:
    void run() override;

private:
    static std::atomic<int>& pending();
};

}  // namespace zarnv2
