#pragma once
// Test code in a real child process: to run it as an ordinary user (root
// ignores permission bits, users do not), under limits, or to kill it.

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarnv2::test {

// The ordinary user a root test run becomes: "nobody".
inline uid_t ordinaryUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_uid : 65534;
}
inline gid_t ordinaryGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_gid : 65534;
}

// Makes this process an ordinary user when it is root; false when it cannot.
inline bool becomeOrdinaryUser() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(ordinaryGid()) == 0 && ::setuid(ordinaryUid()) == 0;
}

// Gives a path to the user that becomeOrdinaryUser makes (nothing to do when not root).
inline void giveToOrdinaryUser(const std::string& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), ordinaryUid(), ordinaryGid()) != 0) {
        // the test that needs it then fails on its own checks
    }
}

// Runs `body` in a forked child and returns the text it returned; a child
// that ends another way gives "ended: status N" or "ended: signal N". With
// `ordinary`, the child first becomes an ordinary user.
inline std::string inChild(const std::function<std::string()>& body, bool ordinary = false) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = ordinary && !becomeOrdinaryUser() ? std::string("cannot become an ordinary user") : body();
        for (size_t done = 0; done < out.size();) {
            const ssize_t w = ::write(fds[1], out.data() + done, out.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "ended: signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "ended: status " + std::to_string(WEXITSTATUS(status));
    return text;
}

}  // namespace zarnv2::test
