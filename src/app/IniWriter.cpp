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

namespace zarnv2 {

void IniWriter::run() {
    try {
        for (;;) {
            save();
            Thread::sleep(AUTOSAVE_PERIOD_MS);
        }
    } catch (...) {
        ThrowableViewer::display(std::current_exception());
    }
}

namespace {

// The selected entry's text up to its first "kbps".
std::string bitrateOf(const ZarnV2Encoder* encoder) {
    const std::string entry = encoder->getSelectedEntry();
    return entry.substr(0, entry.find("kbps"));
}

// Saves of all windows and the closing save one at a time.
std::mutex& saveLock() {
    static std::mutex m;
    return m;
}

}  // namespace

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
