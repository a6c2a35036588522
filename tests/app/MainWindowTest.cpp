/*
 * Checks the main window as it first appears, how many windows the entry point opens for given
 * arguments, how an extension is cut from a path, and that closing a window ends the process. Qt's
 * list of top-level windows is shared by the whole process, so the tests that open windows here
 * hide them again.
 */
#include "app/ZarnV2.h"
#include "platform/File.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zarnv2;

namespace {
// Hidden windows stay in Qt's list while they exist, so visibility decides what counts.
int shownWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<ZarnV2*>(w) != nullptr && w->isVisible()) ++n;
    }
    return n;
}
}  // namespace

TEST(MainWindow, TitleSizeAndTabsInOrder) {
    auto* w = new ZarnV2();
    EXPECT_EQ(w->windowTitle(), "ZarnV2 Player / Encoder / Decoder");
    EXPECT_EQ(w->size(), QSize(410, 260));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // not resizable
    EXPECT_TRUE(w->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // 205 and 130 are half of 410 by 260, which centres the window: on a 1920 by 1080 screen it
    // sits at (755, 410).
    EXPECT_EQ(w->pos(), QPoint(screen.width() / 2 - 205, screen.height() / 2 - 130));
    ASSERT_NE(w->tp, nullptr);
    const QStringList titles = {"Player", "Encoder #1", "Encoder #2", "Decoder", "About"};
    ASSERT_EQ(w->tp->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->tp->tabText(i), titles[i]);
    EXPECT_EQ(w->tp->widget(0), reinterpret_cast<QWidget*>(w->player));
    EXPECT_EQ(w->tp->widget(4), reinterpret_cast<QWidget*>(w->about));
    EXPECT_EQ(w->tp->currentIndex(), 0);
    EXPECT_NE(w->pl, nullptr);
    EXPECT_NE(w->encoder1, w->encoder2);
    EXPECT_EQ(ZarnV2::nbOctets(128), 351);  // the codec statics read through the window class
    w->hide();
}

TEST(MainWindow, EntryWindowCountRules) {
    // Only the first argument matters. Zero or a negative number opens nothing; text not taken as
    // a number, including "+2", " 2" and a value too big for 32 bits, falls back to one window.
    const struct {
        std::vector<std::string> args;
        int windows;
    } cases[] = {
        {{}, 1},      {{"2"}, 2},    {{"0"}, 0},  {{"-3"}, 0},           {{"abc"}, 1}, {{"+2"}, 1},
        {{" 2"}, 1},  {{"-"}, 1},    {{""}, 1},   {{"99999999999"}, 1},  {{"2", "5"}, 2},
    };
    for (const auto& c : cases) {
        const int before = shownWindows();
        EXPECT_EQ(ZarnV2::main(c.args), c.windows);
        EXPECT_EQ(shownWindows() - before, c.windows);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ZarnV2*>(w) != nullptr) w->hide();
        }
    }
}

TEST(MainWindow, GetExtension) {
    // The text after the last dot counts, lower-cased, even when that dot is in a folder name;
    // without a dot the whole path comes back.
    const struct {
        const char* path;
        const char* ext;
    } cases[] = {{"C:\\Music\\Song.WAV", "wav"},   {"C:\\Music\\Song.tar.Zarnv2", "zarnv2"},
                 {"C:\\Music\\Song.", ""},         {"C:\\Music\\Song", "c:\\music\\song"},
                 {"C:\\My.Dir\\Song", "dir\\song"}, {"/home/u/My.Dir/song.MP3", "mp3"},
                 {"", ""}};
    for (const auto& c : cases) {
        const File f(c.path);
        EXPECT_EQ(ZarnV2::getExtension(&f), c.ext) << c.path;
    }
    EXPECT_EQ(ZarnV2::getExtension(nullptr), "");
}

TEST(MainWindowDeathTest, ClosingEndsTheProcessWithStatusZeroWhileThreadsRun) {
    EXPECT_EXIT(
        {
            std::thread([] {
                // This thread never ends, so a close that waited for running threads would hang
                // here.
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }).detach();
            auto* w = new ZarnV2();
            w->close();
            std::_Exit(3);  // not reached when closing ends the process
        },
        ::testing::ExitedWithCode(0), "");
}
