// The real program on a real X server: the window count comes from its own
// arguments, and none of them is taken as an option of the toolkit.
#include "support/TempDir.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zarnv2::test;

namespace {

constexpr const char* kTitle = "\"ZarnV2 Player / Encoder / Decoder\"";

size_t mainWindows(const std::vector<std::string>& windows) {
    size_t n = 0;
    for (const std::string& w : windows) n += w.find(kTitle) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

TEST(CommandLine, WindowCountFromTheProgramsOwnArguments) {
    const XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const TempDir dir;  // the program's working directory, for its settings file
    const struct {
        std::vector<std::string> args;
        size_t windows;
    } cases[] = {
        {{}, 1},
        {{"2"}, 2},
        {{"0"}, 0},
        {{"-3"}, 0},
        {{"abc"}, 1},
        {{"+2"}, 1},
        {{" 2"}, 1},
        {{"-"}, 1},
        {{""}, 1},
        {{"99999999999"}, 1},
        {{"2", "5"}, 2},
        // Options the toolkit would take: here they are the program's arguments.
        {{"-style", "fusion", "2"}, 1},
        {{"-name", "2", "3"}, 1},
        {{"1", "-reverse"}, 1},
        {{"0", "-style", "fusion"}, 0},
        {{"-platform", "offscreen", "2"}, 1},
        {{"-display", ":99999", "2"}, 1},
        {{"2", "-name", "other", "-title", "other"}, 2},
    };
    for (const auto& c : cases) {
        std::string shown = "zarnv2";
        for (const std::string& a : c.args) shown += " '" + a + "'";
        SCOPED_TRACE(shown);
        std::vector<std::string> argv = {ZARNV2_TEST_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const pid_t pid = spawnIn(dir.path(), argv, {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"});
        ASSERT_GT(pid, 0);

        // Until it ends or shows at least one window; then a moment for any further ones.
        int status = 0;
        bool ended = false;
        std::vector<std::string> windows;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            if (mainWindows(x.windows()) > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                windows = x.windows();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (c.windows == 0) {
            EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it should end at once with status 0";
        } else {
            EXPECT_FALSE(ended) << "status " << status;
            EXPECT_EQ(mainWindows(windows), c.windows);
            for (const std::string& w : windows) EXPECT_EQ(w.find("other"), std::string::npos) << w;
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}
