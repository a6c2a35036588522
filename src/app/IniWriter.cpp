#include "app/IniWriter.h"

#include "app/IniReader.h"
#include "app/ThrowableViewer.h"
#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "platform/SaveFile.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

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

// The six lines replace the file whole where its folder allows (see saveFile),
// so a failed or cut-short save leaves the previous settings as they were.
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

    std::lock_guard<std::mutex> lock(saveLock());
    saveFile(IniReader::FILE_NAME, text);
}

}  // namespace zarnv2
