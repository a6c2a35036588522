// Start-up cost of the settings file: the wall time of a main window's build
// and the memory it takes on top of what the process held, for a playlist of
// many entries and for a file with a great deal of junk after its sixth line.
//
// Usage: zarnv2_settings_bench [ENTRIES [JUNK_MB [RUNS]]]   (100000, 1024, 3)
// Runs headless (offscreen) in a temporary folder of its own; the junk is a
// sparse file made at run time.

#include "jobs/Settings.h"
#include "app/ZarnV2.h"
#include "player/Playlist.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kIni = zarnv2::Settings::FILE_NAME;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// Resets the peak resident size to the current one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string firstFiveLines() {
    return "DefaultDirectory=/music/\nBitrate1=128\nBitrate2=192\nRepeatMode=1\nCurrentIndex=0\n";
}

void writePlaylist(int entries) {
    std::string text = firstFiveLines() + "Playlist=";
    for (int i = 0; i < entries; ++i) text += "/music/album " + std::to_string(i / 12) + "/track " + std::to_string(i) + ".zarnv2;";
    std::ofstream(kIni, std::ios::binary) << text << "\n";
}

void writeJunk(long megabytes) {
    std::ofstream(kIni, std::ios::binary) << firstFiveLines() << "Playlist=/music/a.zarnv2;\n";
    fs::resize_file(kIni, fs::file_size(kIni) + static_cast<uintmax_t>(megabytes) * 1024 * 1024);  // sparse
}

struct Figures {
    double seconds;
    double extraMb;
};

// One window built over the file `prepare` writes; then waits for the
// window's first autosave to rewrite it, so runs do not overlap.
Figures buildOnce(const std::function<void()>& prepare) {
    prepare();
    const auto oldWrite = fs::last_write_time(kIni);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later write shows a later time
    resetPeak();
    const long before = statusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    auto* window = new zarnv2::ZarnV2();  // lives on: its autosave keeps a pointer to it
    const auto end = std::chrono::steady_clock::now();
    const long peak = statusKb("VmHWM");
    window->hide();
    window->pl->hide();
    for (int i = 0; i < 1000 && fs::last_write_time(kIni) == oldWrite; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {std::chrono::duration<double>(end - start).count(), (peak - before) / 1024.0};
}

void report(const std::string& what, int runs, const std::function<void()>& prepare) {
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i) all.push_back(buildOnce(prepare));
    std::printf("%s:\n", what.c_str());
    for (const Figures& f : all) std::printf("  build %.3f s, extra peak memory %.1f MB\n", f.seconds, f.extraMb);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const long junkMb = argc > 2 ? std::atol(argv[2]) : 1024;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);

    std::string dir = (fs::temp_directory_path() / "zarnv2_settings_bench_XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return 1;
    fs::current_path(dir);

    report("window build, empty playlist", runs, [] { writePlaylist(0); });
    report("window build, " + std::to_string(entries) + " playlist entries", runs, [&] { writePlaylist(entries); });
    report("window build, " + std::to_string(junkMb) + " MB after line 6", runs, [&] { writeJunk(junkMb); });

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    std::fflush(stdout);
    std::_Exit(0);  // the windows' autosave threads run for ever
}
