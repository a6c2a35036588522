// Test main for widget tests: headless, one QApplication for the whole run,
// and a working directory of its own so that the windows' settings file
// ("ZarnV2.ini", saved at once by every window) never leaks between tests.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    namespace fs = std::filesystem;
    // A death test's child runs this main again: it shares its parent's directory.
    const char* inherited = std::getenv("ZARNV2_TEST_RUN_DIR");
    const bool child = inherited != nullptr;
    const fs::path own = child ? fs::path(inherited) : fs::current_path() / ("run_" + std::to_string(::getpid()));
    fs::create_directories(own);
    fs::current_path(own);
    if (!child) ::setenv("ZARNV2_TEST_RUN_DIR", own.c_str(), 1);
    int status;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        status = RUN_ALL_TESTS();
    }
    if (!child) {
        std::error_code ec;
        fs::current_path(own.parent_path(), ec);
        fs::remove_all(own, ec);
    }
    return status;
}
