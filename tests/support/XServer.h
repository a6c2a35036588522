#pragma once
// A bare X server for tests, without a window manager (Xvfb on a display
// number it picks itself, so parallel runs never collide), programs started
// on it, and its windows as xwininfo lists them. The server ends with the
// object, and with the test process if that dies first.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zarnv2::test {

// This process's environment with the name=value entries of `env` over it.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& env) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const std::string& o : env) overridden |= o.rfind(name, 0) == 0;
        if (!overridden) environment.push_back(entry);
    }
    return environment;
}

// Null-terminated pointers to the strings, for exec.
inline std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
    p.push_back(nullptr);
    return p;
}

// Starts `argv` in `dir` with the environment `env` (name=value entries over
// this process's own), its output discarded; -1 when it cannot be started.
// Descriptors without close-on-exec stay open in it.
inline pid_t spawnIn(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const std::vector<std::string> environment = environmentWith(env);
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> envp = pointersTo(environment);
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

// Runs `argv` as a child that dies with this process, in the C locale (twm's
// fonts cover only its character set), on DISPLAY `display` when one is
// given; nothing of ours stays open in it but `keepFd`. Everything the child
// needs is made before the fork: a threaded process may not allocate there.
inline pid_t spawnWithParent(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
    std::vector<std::string> overrides{"LC_ALL=C"};
    if (!display.empty()) overrides.push_back("DISPLAY=" + display);
    const std::vector<std::string> environment = environmentWith(overrides);
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> envp = pointersTo(environment);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) ::close(fd);
    }
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Ends a child started here, once. Xvfb can miss a SIGTERM that comes while
// it is busy and then sleep for minutes, so the signal is sent again every
// half second; SIGKILL after 5 s.
inline void endChild(pid_t& pid) {
    if (pid <= 0) return;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (waited % 500 == 0) ::kill(pid, SIGTERM);
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

inline bool hasExited(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; }

class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = spawnWithParent({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                "-nolisten", "tcp", "-noreset"},
                               "", fds[1]);
        ::close(fds[1]);
        display_ = readDisplay(fds[0]);
        ::close(fds[0]);
    }
    ~XServer() { endChild(pid_); }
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
    // The display number that Xvfb writes to the pipe once it listens.
    std::string readDisplay(int fd) {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c;
                if (::read(fd, &c, 1) <= 0) break;
                if (c == '\n') return ":" + number;
                number += c;
            } else if (hasExited(pid_)) {
                pid_ = -1;
                break;
            }
        }
        return "";
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace zarnv2::test
