#pragma once
// Every test in a fresh working directory and HOME of its own: the folder
// <ctest's working dir>/run_<pid>/<suite>.<test>/, and a home under the
// system's temporary folder with a short path (the font library leaks on
// long home paths). A death test's child (which hears no test events) runs
// its test again in the folders its parent made, named in the environment. Windows of earlier
// tests live on and save into the working directory: a test ends once its
// windows' first saves are done, and a change of folder waits for a save
// under way.

#include "app/IniWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zarnv2::test {

class FreshTestDirs {
public:
    FreshTestDirs() {
        namespace fs = std::filesystem;
        const char* inherited = std::getenv(RUN_DIR);
        child_ = inherited != nullptr;
        run_ = child_ ? fs::path(inherited) : fs::current_path() / ("run_" + std::to_string(::getpid()));
        if (!child_) ::setenv(RUN_DIR, run_.c_str(), 1);
        const char* test = std::getenv(TEST_DIR);
        const fs::path dir = child_ && test != nullptr ? fs::path(test) : run_;  // the run's own until a test starts
        fs::create_directories(dir);
        fs::current_path(dir);
        if (const char* home = std::getenv("HOME")) userHome_ = home;
    }
    ~FreshTestDirs() {
        if (child_) return;
        std::error_code ec;
        std::filesystem::current_path(run_.parent_path(), ec);
        std::filesystem::remove_all(run_, ec);
    }
    FreshTestDirs(const FreshTestDirs&) = delete;
    FreshTestDirs& operator=(const FreshTestDirs&) = delete;

    const std::filesystem::path& run() const { return run_; }
    // Adds the per-test folders to gtest's listeners (which own them); a
    // child has the folder of its one test already.
    void listen() const {
        if (!child_) ::testing::UnitTest::GetInstance()->listeners().Append(new PerTest(run_, userHome_));
    }

private:
    static constexpr const char* RUN_DIR = "ZARNV2_TEST_RUN_DIR";
    static constexpr const char* TEST_DIR = "ZARNV2_TEST_DIR";

    static std::filesystem::path freshHome() {
        char home[] = "/tmp/zarnv2_home_XXXXXX";
        if (::mkdtemp(home) == nullptr) {
            throw std::filesystem::filesystem_error("no home folder", std::error_code(errno, std::generic_category()));
        }
        return home;
    }


    class PerTest : public ::testing::EmptyTestEventListener {
    public:
        // `userHome`: the HOME between two tests and while the application
        // ends, which may save settings of its own there.
        PerTest(std::filesystem::path run, std::string userHome) : run_(std::move(run)), userHome_(std::move(userHome)) {}

        void OnTestStart(const ::testing::TestInfo& info) override {
            namespace fs = std::filesystem;
            std::string name = std::string(info.test_suite_name()) + "." + info.name();
            for (char& c : name) {
                if (c == '/') c = '_';
            }
            dir_ = run_ / name;
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            home_ = freshHome();
            ::setenv("HOME", home_.c_str(), 1);
            std::lock_guard<std::mutex> lock(IniWriter::saveLock());
            fs::current_path(dir_);
            ::setenv(TEST_DIR, dir_.c_str(), 1);
        }
        void OnTestEnd(const ::testing::TestInfo&) override {
            // The first saves of this test's windows belong in its folder.
            for (int waited = 0; IniWriter::firstSavesPending() > 0 && waited < 10000; waited += 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::error_code ec;
            {
                std::lock_guard<std::mutex> lock(IniWriter::saveLock());
                std::filesystem::current_path(run_, ec);
            }
            std::filesystem::remove_all(dir_, ec);
            ::setenv("HOME", userHome_.c_str(), 1);
            std::filesystem::remove_all(home_, ec);
        }

    private:
        std::filesystem::path run_;
        std::string userHome_;
        std::filesystem::path dir_;
        std::filesystem::path home_;
    };

    std::filesystem::path run_;
    std::string userHome_;
    bool child_ = false;
};

}  // namespace zarnv2::test
