// Test main for widget tests: one QApplication for the whole run, and a fresh
// working directory and HOME for every test, so that what one test's windows
// save ("ZarnV2.ini", written at once by every window) never reaches another,
// whether the tests run one per process (ctest) or all in one.
//
// Built with ZARNV2_TEST_X_SESSION, it first starts a virtual X server with a
// window manager and runs the tests on it; otherwise they run offscreen, on
// windows without a frame.
#include "support/FreshTestDirs.h"
#ifdef ZARNV2_TEST_X_SESSION
#include "support/XSession.h"
#endif

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

#ifdef ZARNV2_TEST_X_SESSION
using Session = zarnv2::test::XSession;

bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    }
    return false;
}
#else
struct Session {};
#endif

// The offscreen platform draws no frame, but by default it reports one of
// 2 pixels; told not to, its windows' frames are their client areas. The
// screen is its default one.
void offscreenWithoutFrames(const std::filesystem::path& dir) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;  // chosen already (a death test's child)
    const std::filesystem::path config = dir / "offscreen.json";
    std::ofstream(config) << R"({ "windowFrameMargins": false, "screens": [ { "name": "", "x": 0, "y": 0,)"
                          << R"( "width": 800, "height": 800, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1 } ] })"
                          << "\n";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
}

// The platform the windows appear on: a fresh X session, or offscreen.
// Listing the tests (at build time) needs no display.
bool choosePlatform(int argc, char** argv, const std::filesystem::path& dir, std::optional<Session>& session) {
#ifdef ZARNV2_TEST_X_SESSION
    if (!onlyListing(argc, argv)) {
        const std::string failure = session.emplace().start();
        if (!failure.empty()) {
            std::fprintf(stderr, "No X session: %s\n", failure.c_str());
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
#else
    (void)argc, (void)argv, (void)session;
#endif
    offscreenWithoutFrames(dir);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    zarnv2::test::FreshTestDirs dirs;
    std::optional<Session> session;  // ends after the application
    if (!choosePlatform(argc, argv, dirs.run(), session)) return 1;
    int status;
    {
        QApplication app(argc, argv);
        // The toolkit's own settings (the file dialog keeps its state there)
        // find their folder once per process: the user's, before a test moves HOME.
        QSettings(QSettings::UserScope, "QtProject");
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        dirs.listen();
        status = RUN_ALL_TESTS();
    }
    return status;
}
