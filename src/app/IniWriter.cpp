/*
 * Collects a window's settings into a Settings value and writes it, either once through save or
 * repeatedly on a thread. A process-wide counter tracks autosaves whose first save is still
 * running, and a process-wide mutex keeps writes apart.
 */
#include "app/IniWriter.h"

#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "jobs/Settings.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "ui/ThrowableViewer.h"

#include <mutex>
#include <utility>

namespace zarnv2 {

void IniWriter::startAutosave(ZarnV2* parent) {
    // Counted before the thread starts, so firstSavesPending cannot read zero between the start
    // and the first save.
    pending() += 1;
    std::make_shared<IniWriter>(parent)->start();
}

std::atomic<int>& IniWriter::pending() {
    static std::atomic<int> n{0};
    return n;
}

void IniWriter::run() {
    bool first = true;
    try {
        for (;;) {
            save();
            // Counts down after the first save only; later passes find first already false.
            if (std::exchange(first, false)) pending() -= 1;
            Thread::sleep(AUTOSAVE_PERIOD_MS);
        }
    } catch (...) {
        // A first save that fails must count down too, or the counter would never return to zero.
        // After a later failure first is false, so nothing is subtracted twice.
        if (first) pending() -= 1;
        ThrowableViewer::display(std::current_exception());
    }
}

std::mutex& IniWriter::saveLock() {
    static std::mutex m;
    return m;
}

Settings IniWriter::settingsOf(const ZarnV2* parent) {
    Settings s;
    s.defaultDirectory = parent->getRoot();
    s.bitrate1 = parent->encoder1->getSelectedBitrate().kbps;
    s.bitrate2 = parent->encoder2->getSelectedBitrate().kbps;
    s.repeatMode = static_cast<int>(parent->pl->repeat->getState());
    s.currentIndex = parent->player->currentIndex.load();
    // Creates the list even when there are no entries, so the settings hold an empty playlist and
    // not an absent one.
    std::vector<std::string>& paths = s.playlist.emplace();
    for (const ZarnFile& entry : parent->pl->v.toVector()) paths.push_back(entry.getPath());
    return s;
}

void IniWriter::save() {
    const Settings s = settingsOf(parent);
    std::lock_guard<std::mutex> lock(saveLock());
    s.write();
}

}  // namespace zarnv2
