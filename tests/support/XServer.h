#pragma once
// A bare X server for tests, without a window manager (Xvfb on a display
// number it picks itself, so parallel runs never collide), programs started
// on it, and its windows as xwininfo lists them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zarnv2::test {

// Starts `argv` in `dir` with the environment `env` (name=value entries over
// this process's own), its output discarded; -1 when it cannot be started.
// Descriptors without close-on-exec stay open in it.
inline pid_t spawnIn(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const std::string& o : env) overridden |= o.rfind(name, 0) == 0;
        if (!overridden) environment.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // the server gets the writing end only
        pid_ = spawnIn("/", {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                       {});
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server did not start.
    const std::string& display() const { return display_; }

    // The top-level windows, one xwininfo line each: id, "title": ("instance" "class"), geometry.
    std::vector<std::string> windows() const {
        std::vector<std::string> lines;
        FILE* p = ::popen(("xwininfo -display " + display_ + " -root -children 2>/dev/null").c_str(), "r");
        if (p == nullptr) return lines;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p) != nullptr) {
            const std::string line(buf);
            if (line.find("0x") != std::string::npos && line.find('"') != std::string::npos) lines.push_back(line);
        }
        ::pclose(p);
        return lines;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace zarnv2::test
