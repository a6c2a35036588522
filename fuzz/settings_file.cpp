// The settings file reader over any "ZarnV2.ini", applied to a real main
// window (offscreen) as at the window's construction; then the writer's file
// read back.
//
// The read fails only as the reader's own errors (a missing line, a value
// that is no number, a playlist rest without ";"); a read that succeeds gives
// one playlist entry per ";" of line 6, and what the writer then saves reads
// back to the same settings. The window is built once: its autosave thread
// saves into the same file every minute, so an input may now and then be
// read as the autosave's file instead (which is valid).

#include "FuzzSupport.h"

#include "app/IniReader.h"
#include "app/IniWriter.h"
#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "jobs/Settings.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

ZarnV2& window() {
    static ZarnV2* w = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "settings_file";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto* built = new ZarnV2();
        // The autosave's first save comes at once: let it land before any input.
        for (int i = 0; i < 500 && !std::filesystem::exists(Settings::FILE_NAME); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return built;
    }();
    return *w;
}

// What a fresh window holds before it reads its settings.
void resetState(ZarnV2& w) {
    w.setRoot(std::nullopt);
    w.encoder1->cob->setCurrentIndex(ZarnV2Encoder::DEFAULT_BITRATE_INDEX);
    w.encoder2->cob->setCurrentIndex(ZarnV2Encoder::DEFAULT_BITRATE_INDEX);
    w.pl->repeat->setState(RepeatMode::Off);
    w.player->currentIndex = 0;
    while (!w.pl->v.isEmpty()) w.pl->v.remove(w.pl->v.size() - 1);
    w.pl->repaintScroll();
}

bool read(ZarnV2& w) {
    resetState(w);
    const bool ok = returns<IOException, NumberFormatException, IndexOutOfBoundsException>([&] { IniReader r(&w); });
    QCoreApplication::processEvents();
    return ok;
}

// Line 6 of the file as the reader splits lines (LF, CR or CR LF).
std::string sixthLine(const uint8_t* data, size_t size) {
    size_t start = 0;
    int line = 1;
    for (size_t i = 0; i < size && line < 6; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
            start = i + 1;
            ++line;
        }
    }
    size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    return std::string(reinterpret_cast<const char*>(data) + start, end - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZarnV2& w = window();
    writeFile(Settings::FILE_NAME, data, size);
    if (!read(w)) return 0;
    const Settings first = IniWriter::settingsOf(&w);
    if (!first.playlist->empty()) {
        std::string line = sixthLine(data, size);
        if (line.find('=') != std::string::npos) line.erase(0, line.find('=') + 1);
        // Each ";" ends an entry, but a last ";" left alone is the one-character
        // rest that the reader drops.
        auto semicolons = static_cast<size_t>(std::count(line.begin(), line.end(), ';'));
        if (line == ";" || (line.size() >= 2 && line.compare(line.size() - 2, 2, ";;") == 0)) --semicolons;
        FUZZ_CHECK(first.playlist->size() == semicolons,
                   std::to_string(first.playlist->size()) + " entries for " + std::to_string(semicolons) + " \";\"");
    }

    IniWriter(&w).save();
    FUZZ_CHECK(read(w), "the saved settings do not read back");
    const Settings again = IniWriter::settingsOf(&w);
    FUZZ_CHECK(again.defaultDirectory == first.defaultDirectory, "the default directory changed");
    FUZZ_CHECK(again.bitrate1 == first.bitrate1 && again.bitrate2 == first.bitrate2, "a bitrate changed");
    FUZZ_CHECK(again.repeatMode == first.repeatMode && again.currentIndex == first.currentIndex,
               "the repeat mode or index changed");
    // The format cannot hold a last entry with an empty path: "x;;" reads as "x".
    if (first.playlist->empty() || !first.playlist->back().empty()) {
        FUZZ_CHECK(again.playlist == first.playlist, "the playlist changed");
    }
    return 0;
}
