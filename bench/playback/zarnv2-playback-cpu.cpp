// CPU use of playback on a playlist whose entries hold no frame (what an
// encode that failed in its first frame leaves), with the list repeated.
// Runs the player's own code on the offscreen platform, sound to ALSA's null
// device; prints one line per repeat mode:
//
//   repeat=R entries=N window_ms=W playback_ended=yes|no cpu_ms=C threads_cpu_ms=T
//
// C is the process's CPU time over the W ms after Play; T the CPU time of the
// threads that Play started, up to the end of the window or their own end.
// A first line, "repeat=none", is the same window without Play: what the
// idle window and the measuring cost by themselves.
//
//   zarnv2-playback-cpu [WINDOW_MS]   (default 2000)

#include "app/ZarnV2.h"
#include "codec/ZarnFile.h"
#include "platform/File.h"
#include "player/PlayThread.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace zarnv2;
namespace fs = std::filesystem;

namespace {

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CPU time in ms of each thread of the process, by thread id.
std::map<long, double> threadCpuMs() {
    std::map<long, double> out;
    const double tick = 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');  // the name may hold blanks
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::stol(f);
            if (i == 15) stime = std::stol(f);
        }
        out[std::stol(task.path().filename().string())] = static_cast<double>(utime + stime) * tick;
    }
    return out;
}

// Lets the GUI thread wait for events, as an idle program does.
void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Repeat state `repeat`; a negative one presses nothing.
void measure(ZarnV2* w, int repeat, int window) {
    w->pl->repeat->setState(static_cast<RepeatMode>(std::max(repeat, 0)));
    w->player->currentIndex = 0;
    const std::map<long, double> before = threadCpuMs();
    const double cpu0 = processCpuMs();
    if (repeat >= 0) w->player->actionPerformed(w->player->play);
    std::map<long, double> started;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < window) {  // the last figure of each new thread while it lives
        runEventLoop(50);
        for (const auto& [tid, ms] : threadCpuMs()) {
            if (before.count(tid) == 0) started[tid] = ms;
        }
    }
    const double cpu = processCpuMs() - cpu0;
    double threads = 0;
    for (const auto& [tid, ms] : started) threads += ms;
    const bool ended = w->player->t->stopped && !w->player->t->isAlive();
    std::printf("repeat=%s entries=%d window_ms=%d playback_ended=%s cpu_ms=%.1f threads_cpu_ms=%.1f\n",
                repeat < 0 ? "none" : std::to_string(repeat).c_str(), w->pl->v.size(), window, ended ? "yes" : "no",
                cpu, threads);
    std::fflush(stdout);
    w->player->t->stop(0);
    while (w->player->t->isAlive()) runEventLoop(10);
}

}  // namespace

int main(int argc, char** argv) {
    const int window = argc > 1 ? std::atoi(argv[1]) : 2000;
    const fs::path dir = fs::temp_directory_path() / ("zarnv2_playback_cpu_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / ".asoundrc") << "pcm.!default { type null }\n";
    setenv("HOME", dir.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::current_path(dir);  // the settings file goes there
    const unsigned char header[8] = {0, 0, 0, 0, 0, 0, 0, 64};  // no frame, 64 kbps
    for (const char* name : {"z0.zarnv2", "z1.zarnv2"}) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(header), 8);
    }
    {
        QApplication app(argc, argv);
        auto* w = new ZarnV2();
        for (const char* name : {"z0.zarnv2", "z1.zarnv2"}) w->pl->v.add(ZarnFile(File((dir / name).string())));
        w->player->play->setEnabled(true);
        measure(w, -1, window);
        measure(w, 1, window);  // the whole list again and again
        measure(w, 2, window);  // the first entry again and again
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::_Exit(0);  // the window's threads live as long as the process
}
