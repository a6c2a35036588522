/*
 * Checks the layout of the error dialog and that a worker thread showing one stays blocked until
 * its own dialog is closed. The test thread has to keep the event loop running meanwhile, so the
 * wait helpers use qWait instead of a plain sleep. Each worker sets an atomic flag once display
 * returns, and the tests wait for that flag before joining.
 */
#include "support/OpenViewers.h"
#include "ui/ThrowableViewer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zarnv2;
using zarnv2::test::openViewers;

namespace {

// The first stack entry prints as "at Out.write(F:12)".
ErrorReport diskFull() {
    return ErrorReport{"IOException", std::string("Disk full"), {{"Out", "write", "F", 12}, {"Job", "run", "G", 40}}};
}

// Runs the event loop until `n` dialogs are open (or a few seconds pass).
std::vector<ThrowableViewer*> waitForViewers(size_t n) {
    // Gives up after 500 waits of 10 ms and returns whatever is open, so callers must check the
    // count.
    for (int i = 0; i < 500 && openViewers().size() < n; ++i) QTest::qWait(10);
    return openViewers();
}

bool waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 500 && !flag; ++i) QTest::qWait(10);
    return flag;
}

}  // namespace

TEST(ThrowableViewer, LaysOutTheError) {
    ThrowableViewer v(diskFull());
    EXPECT_EQ(v.windowTitle(), "IOException");
    EXPECT_EQ(v.size(), QSize(500, 200));
    // Equal minimum and maximum sizes mean the user can't resize the dialog.
    EXPECT_EQ(v.minimumSize(), v.maximumSize());
    EXPECT_TRUE(v.isModal());
    EXPECT_EQ(v.parentWidget(), nullptr);
    EXPECT_EQ(v.ta->toPlainText(), "IOException Disk full\n    at Out.write(F:12)\n    at Job.run(G:40)\n");
    EXPECT_TRUE(v.ta->isReadOnly());
    EXPECT_EQ(v.b->text(), "OK");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half of 500x200 is taken from the screen's centre: on a 1920x1080 screen the dialog sits at
    // (710, 440).
    EXPECT_EQ(v.pos(), QPoint(screen.width() / 2 - 250, screen.height() / 2 - 100));
}

TEST(ThrowableViewer, ErrorWithoutMessageOrStack) {
    ThrowableViewer v(ErrorReport{"NullPointerException", std::nullopt, {}});
    EXPECT_EQ(v.ta->toPlainText(), "NullPointerException null\n");
}

TEST(ThrowableViewer, WorkerWaitsUntilOk) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ThrowableViewer::display(diskFull());
        done = true;
    });
    auto viewers = waitForViewers(1);
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_TRUE(viewers[0]->isModal());
    // Gives a worker that failed to block time to set the flag.
    QTest::qWait(50);
    EXPECT_FALSE(done);
    QTest::mouseClick(viewers[0]->b, Qt::LeftButton);
    EXPECT_TRUE(waitFor(done));
    worker.join();
}

TEST(ThrowableViewer, EachWorkerWaitsForItsOwnDialogUntilTheCloseBox) {
    std::atomic<bool> firstDone{false}, secondDone{false};
    std::thread first([&] {
        ThrowableViewer::display(ErrorReport{"First", std::nullopt, {}});
        firstDone = true;
    });
    ASSERT_EQ(waitForViewers(1).size(), 1u);
    std::thread second([&] {
        ThrowableViewer::display(ErrorReport{"Second", std::nullopt, {}});
        secondDone = true;
    });
    auto viewers = waitForViewers(2);
    ASSERT_EQ(viewers.size(), 2u);
    // The dialogs are told apart by title, so the order of the list doesn't matter.
    ThrowableViewer* firstViewer = viewers[0]->windowTitle() == "First" ? viewers[0] : viewers[1];
    ThrowableViewer* secondViewer = firstViewer == viewers[0] ? viewers[1] : viewers[0];
    firstViewer->close();  // the close box
    EXPECT_TRUE(waitFor(firstDone));
    // Closing one dialog must release only the worker that opened it.
    EXPECT_FALSE(secondDone);
    QTest::mouseClick(secondViewer->b, Qt::LeftButton);
    EXPECT_TRUE(waitFor(secondDone));
    first.join();
    second.join();
}
