#include "app/IniWriter.h"

#include "app/IniReader.h"
#include "app/ThrowableViewer.h"
#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "platform/FileStreams.h"
#include "platform/Throwable.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace zarnv2 {

void IniWriter::startAutosave(ZarnV2* parent) {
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
            if (std::exchange(first, false)) pending() -= 1;
            Thread::sleep(AUTOSAVE_PERIOD_MS);
        }
    } catch (...) {
        if (first) pending() -= 1;
        ThrowableViewer::display(std::current_exception());
    }
}

namespace {

// The selected entry's text up to its first "kbps".
std::string bitrateOf(const ZarnV2Encoder* encoder) {
    const std::string entry = encoder->getSelectedEntry();
    return entry.substr(0, entry.find("kbps"));
}

}  // namespace

std::mutex& IniWriter::saveLock() {
    static std::mutex m;
    return m;
}

// The six lines go to a new file that then replaces the old one, so a failed
// or cut-short save leaves the previous settings whole.
void IniWriter::save() {
    std::string text;
    const std::optional<std::string> root = parent->getRoot();
    text += "DefaultDirectory=" + root.value_or("null") + "\n";
    text += "Bitrate1=" + bitrateOf(parent->encoder1) + "\n";
    text += "Bitrate2=" + bitrateOf(parent->encoder2) + "\n";
    text += "RepeatMode=" + std::to_string(parent->pl->repeat->getState()) + "\n";
    text += "CurrentIndex=" + std::to_string(parent->player->currentIndex.load()) + "\n";
    text += "Playlist=";
    for (const ZarnFile& entry : parent->pl->v.toVector()) text += entry.getPath() + ";";
    text += "\n";

    const std::string name = IniReader::FILE_NAME;
    const std::string fresh = name + ".new";
    std::lock_guard<std::mutex> lock(saveLock());
    {
        FileOutputStream out(fresh);
        out.write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        out.close();
    }
    if (std::rename(fresh.c_str(), name.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(fresh.c_str());
        throw IOException(name + " (" + reason + ")");
    }
}

}  // namespace zarnv2
