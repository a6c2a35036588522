/*
 * Drives the player window through its buttons, list and seek bar while a PlayThread decodes in
 * the background, and compares the sound bytes it puts out with the same files decoded directly.
 * FileSoundOutput collects those bytes for the whole process, so a test that plays several times
 * clears it between rounds. Because the thread runs on its own time, the tests wait for a visible
 * sign, such as the label, the bar or the output size, before they press the next button. What a
 * press must change at once is checked without waiting.
 */
#include "player/PlayerFixture.h"

#include "player/JZarnBar.h"
#include "player/TransportButtons.h"
#include "support/OpenViewers.h"
#include "ui/ThrowableViewer.h"

#include <QApplication>
#include <QLabel>
#include <QWheelEvent>
#include <QListView>
#include <QPushButton>

#include <algorithm>
#include <random>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Loads three files of 12, 16 and 20 frames, the middle one at 128 kbps and the others at 64. The
// differing lengths and contents let a test tell from the output alone which entry was played and
// how far.
class Playback : public PlayerWindow {
protected:
    void SetUp() override {
        PlayerWindow::SetUp();
        FileSoundOutput::clear();
        for (int i = 0; i < 3; ++i) {
            paths.push_back(dir.file("f" + std::to_string(i) + ".zarnv2"));
            writeZarnFile(paths.back(), 12 + 4 * i, i == 1 ? 128 : 64, 10 + i);
            pcm.push_back(decodedFrames(paths.back()));
        }
        load(paths);
    }
    // Calls the handler directly instead of sending a click, so it works whether or not the button
    // is enabled or shown.
    void press(QPushButton* b) { player->actionPerformed(b); }
    std::vector<uint8_t> whole(int i) { return concat(pcm[static_cast<size_t>(i)]); }
    // Checks that the entries were played in full, in this order, one after the other.
    void expectPlayed(const std::vector<int>& order) {
        std::vector<uint8_t> expected;
        for (const int i : order) {
            const std::vector<uint8_t> b = whole(i);
            expected.insert(expected.end(), b.begin(), b.end());
        }
        EXPECT_EQ(FileSoundOutput::played(expected.size()), expected);
    }

    std::vector<std::string> paths;
    // Indexed by file, then by frame; the innermost vector holds the decoded bytes of one frame.
    std::vector<std::vector<std::vector<uint8_t>>> pcm;
};

}  // namespace

TEST_F(Playback, PlaysTheWholeListFrameByFrameThenResets) {
    press(player->play);
    // The button states must be right as soon as the press returns, before the thread has had time
    // to do anything.
    EXPECT_FALSE(player->t->stopped);
    EXPECT_FALSE(player->play->isPlay());
    EXPECT_TRUE(player->stop->isEnabled());
    ASSERT_TRUE(waitStopped());
    expectPlayed({0, 1, 2});
    EXPECT_EQ(player->currentIndex, 2);  // the last entry played
    EXPECT_EQ(player->l->text(), "3 files loaded");
    EXPECT_FALSE(player->stop->isEnabled());
    EXPECT_TRUE(player->play->isPlay());
    EXPECT_EQ(player->sb->getValue(), 0);
    EXPECT_EQ(player->sb->getMaximum(), 20);  // the frame count of the last entry
}

TEST_F(Playback, StartsAtTheCurrentIndexAndShowsTheEntry) {
    player->currentIndex = 2;
    press(player->play);
    EXPECT_TRUE(waitUntil([this] { return player->l->text().startsWith("f2.zarnv2 ("); }));
    ASSERT_TRUE(waitStopped());
    expectPlayed({2});
}

TEST_F(Playback, RepeatCurrentPlaysTheEntryAgainUntilStopped) {
    pl->repeat->setState(RepeatMode::Entry);
    player->currentIndex = 1;
    press(player->play);
    const size_t twice = 2 * whole(1).size();
    // Repeating the entry has no end of its own, so the test waits for two full passes and then
    // stops it.
    ASSERT_TRUE(waitUntil([&] { return FileSoundOutput::played().size() >= twice; }, 10000));
    press(player->stop);
    EXPECT_TRUE(player->t->stopped);  // at once
    EXPECT_EQ(player->l->text(), "3 files loaded");
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(player->currentIndex, 1);
    const std::vector<uint8_t> out = FileSoundOutput::played();
    // The thread may have gone on into a third pass before the stop, so only the first two are
    // compared.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(twice)), concat({whole(1), whole(1)}));
}

TEST_F(Playback, RepeatListWrapsToTheTop) {
    pl->repeat->setState(RepeatMode::List);
    player->currentIndex = 2;
    press(player->play);
    // Entry 2 is the last, so the bytes after it must be those of entry 0.
    const size_t need = whole(2).size() + whole(0).size();
    ASSERT_TRUE(waitUntil([&] { return FileSoundOutput::played().size() >= need; }, 10000));
    press(player->stop);
    ASSERT_TRUE(waitStopped());
    const std::vector<uint8_t> out = FileSoundOutput::played();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(need)), concat({whole(2), whole(0)}));
}

TEST_F(Playback, IndexAtTheEndPlaysNothingWithoutRepeat) {
    // One past the last entry: with nothing to repeat, playback ends at once and the index goes
    // back to the last valid one, 2.
    player->currentIndex = 3;
    press(player->play);
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(player->currentIndex, 2);
    EXPECT_TRUE(FileSoundOutput::played().empty());
}

TEST_F(Playback, NextAndLastWhilePlayingMoveOneEntryInEveryRepeatMode) {
    struct Case {
        RepeatMode repeat;
        int start;
        bool next;
        int expected;
    };
    using enum RepeatMode;
    // The entry cases show that a press wins over the repeat: from 0, next gives 1 and not 0
    // again. No case steps past either end of the list.
    for (const Case c : {Case{Off, 0, true, 1}, Case{Entry, 0, true, 1}, Case{Off, 1, false, 0}, Case{List, 2, false, 1},
                         Case{Entry, 2, false, 1}}) {
        SCOPED_TRACE("repeat " + std::to_string(static_cast<int>(c.repeat)) + " from " + std::to_string(c.start));
        FileSoundOutput::clear();
        pl->repeat->setState(c.repeat);
        player->currentIndex = c.start;
        press(player->play);
        // A press before the start entry shows could come before that entry has begun, and the
        // test would not be about a switch during play.
        ASSERT_TRUE(waitUntil([&] { return player->l->text().startsWith(QString("f%1").arg(c.start)); }));
        press(c.next ? static_cast<QPushButton*>(player->next) : player->last);
        // The entry that the switch lands on shows first (playback outruns the clock here,
        // so later entries may follow before the stop).
        ASSERT_TRUE(waitUntil([&] { return player->l->text().startsWith(QString("f%1").arg(c.expected)); }));
        // The switch cuts the first entry; the other one starts from its first frame.
        const std::vector<uint8_t> start = concat(pcm[static_cast<size_t>(c.expected)], 0, 2);
        EXPECT_TRUE(waitUntil([&] { return find(FileSoundOutput::played(), start) >= 0; }));
        press(player->stop);
        ASSERT_TRUE(waitStopped());
        // One decoded frame is 3776 bytes. A cut entry must still end on a frame boundary, or all
        // that follows would be out of step.
        EXPECT_EQ(FileSoundOutput::played().size() % 3776, 0u);
    }
}

TEST_F(Playback, PauseLosesTheQueueAndResumesAtTheNextFrame) {
    press(player->play);
    // At frame 3 playback is surely under way, so the pause meets frames that are already queued.
    ASSERT_TRUE(waitUntil([this] { return player->sb->getValue() >= 3; }));
    press(player->play);  // pause
    EXPECT_TRUE(player->play->isPlay());
    // Gives a frame that was being written at the press time to arrive before the size is taken.
    QTest::qWait(150);
    const auto paused = player->t;
    const size_t atPause = FileSoundOutput::played().size();
    QTest::qWait(150);
    EXPECT_EQ(FileSoundOutput::played().size(), atPause);  // nothing plays while paused
    press(player->play);  // resume: the same thread
    EXPECT_EQ(player->t, paused);
    ASSERT_TRUE(waitStopped());
    const std::vector<uint8_t> out = FileSoundOutput::played();
    // Whole frames in order; frames queued at the pause may be lost, none is repeated.
    EXPECT_EQ(out.size() % 3776, 0u);
    // All three files make 12 + 16 + 20 = 48 frames; more than that would mean a frame was played
    // twice.
    EXPECT_LE(out.size(), whole(0).size() + whole(1).size() + whole(2).size());
    // The last entry must be there in full and end the output, so a loss at the pause can only
    // touch what came before it. A search that finds nothing gives -1, which cannot add up to a
    // whole number of frames.
    EXPECT_EQ(find(out, whole(2)) + static_cast<long>(whole(2).size()), static_cast<long>(out.size()));
}

TEST_F(Playback, SeekGoesOnAtTheFrameWithTheTailsBefore) {
    player->currentIndex = 2;  // 20 frames at 64 kbps
    // Clears the range left by loading, so that the 20 awaited below can come only from the entry
    // that has just begun.
    player->sb->setMaximum(0);
    player->play->setPlay(true);
    press(player->play);
    press(player->play);  // paused before the first frame, however busy the machine
    // A seek counts once the entry has begun, which the thread shows by setting the bar's range.
    ASSERT_TRUE(waitUntil([this] { return player->sb->getMaximum() == 20; }));
    player->t->setFrame(15);
    press(player->play);
    ASSERT_TRUE(waitStopped());
    const std::vector<uint8_t> out = FileSoundOutput::played();
    // Frames 15 to 19 only, and 16 to 19 decode as in the file: the crossfade after frame 15
    // uses the tails that frame 15 left.
    EXPECT_EQ(out.size(), 5u * 3776);
    // Frame 15 fills bytes 0 to 3775, so frame 16 starts at 3776. Frame 15 is left out of the
    // comparison because the tails of frame 14 were never made.
    EXPECT_EQ(find(out, concat(pcm[2], 16, 20)), 3776);
}

TEST_F(Playback, InvalidHeaderGoesToTheErrorDialogAndKeepsTheIndex) {
    // The file is spoilt after the list was loaded, so the bad header is met only when the entry
    // is played.
    writeBytes(paths[1], zarnHeaderBytes(3, 100));
    player->currentIndex = 1;
    press(player->play);
    ASSERT_TRUE(waitUntil([] { return !openViewers().empty(); }));
    ThrowableViewer* viewer = openViewers().front();
    EXPECT_EQ(viewer->windowTitle(), "InvalidZarnHeaderException");
    EXPECT_FALSE(player->t->stopped);  // waits for the dialog
    // The thread stays alive until the dialog is answered, so the wait below would fail without
    // this click.
    viewer->b->click();
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(player->currentIndex, 1);
    EXPECT_EQ(player->l->text(), "3 files loaded");
    EXPECT_FALSE(player->stop->isEnabled());
    EXPECT_TRUE(FileSoundOutput::played().empty());
}

TEST_F(Playback, DoubleClickStopsAndPlaysTheRow) {
    player->currentIndex = 0;
    press(player->play);
    ASSERT_TRUE(waitUntil([this] { return player->sb->getValue() >= 1; }));
    const auto first = player->t;
    // The list must be filled and shown first, or the row would have no rectangle to aim the
    // double click at.
    pl->repaintScroll();
    pl->show();
    QTest::qWait(20);
    QTest::mouseDClick(pl->l->viewport(), Qt::LeftButton, {}, pl->l->visualRect(pl->l->model()->index(2, 0)).center());
    EXPECT_TRUE(first->stopped);
    EXPECT_NE(player->t, first);
    EXPECT_EQ(player->currentIndex, 2);
    pl->repeat->setState(RepeatMode::Entry);  // keeps the new playback going while we look
    // Once the old thread has ended and all it handed over is done, the new playback shows.
    ASSERT_TRUE(waitUntil([&first] { return !first->isAlive(); }));
    // Lets events the old thread posted as it ended run now; they must not switch the buttons of
    // the new playback back to idle.
    QTest::qWait(20);
    EXPECT_FALSE(player->t->stopped);
    EXPECT_TRUE(player->stop->isEnabled());
    EXPECT_FALSE(player->play->isPlay());
    pl->repeat->setState(RepeatMode::Off);
    ASSERT_TRUE(waitStopped());
    const std::vector<uint8_t> out = FileSoundOutput::played();
    EXPECT_EQ(find(out, whole(2)) + static_cast<long>(whole(2).size()), static_cast<long>(out.size()));
    pl->hide();
}

namespace {

// Empties the playlist and puts these files in it.
void replaceList(Playlist* pl, const std::vector<std::string>& paths) {
    while (!pl->v.isEmpty()) pl->v.remove(0);
    for (const std::string& p : paths) pl->v.add(ZarnFile(File(p)));
    pl->repaintScroll();
}

}  // namespace

// A file of no frames is what an encode that failed in its first frame leaves.
TEST_F(Playback, ListsThatHoldNoFrameEndAsAtTheEndOfTheList) {
    const std::string z0 = dir.file("z0.zarnv2"), z1 = dir.file("z1.zarnv2");
    writeBytes(z0, zarnHeaderBytes(0, 64));
    writeBytes(z1, zarnHeaderBytes(0, 128));
    struct Case {
        std::vector<std::string> list;
        RepeatMode repeat;
        int start, index;
    };
    using enum RepeatMode;
    // A repeat has to end once a full round brought no frame. From 1 in a repeated list, z1 is
    // tried, then z0 after the wrap, so the index ends at 0. Repeating the empty entry 1 ends
    // there too, although entry 0 has frames, because that mode never leaves its entry.
    for (const Case& c : {Case{{z0, z1}, List, 0, 1}, Case{{z0, z1}, List, 1, 0}, Case{{z0}, Entry, 0, 0},
                          Case{{paths[0], z0}, Entry, 1, 1}, Case{{z0, z1}, Off, 0, 1}}) {
        SCOPED_TRACE("repeat " + std::to_string(static_cast<int>(c.repeat)) + " from " + std::to_string(c.start));
        FileSoundOutput::clear();
        replaceList(pl, c.list);
        pl->repeat->setState(c.repeat);
        player->currentIndex = c.start;
        press(player->play);
        ASSERT_TRUE(waitStopped(5000));  // ended by itself: idle, the line is not opened again
        EXPECT_EQ(player->currentIndex, c.index);  // the entry played last
        EXPECT_FALSE(player->stop->isEnabled());
        EXPECT_TRUE(player->play->isPlay());
        EXPECT_EQ(player->l->text(), QString::fromStdString(ZarnV2Player::countText(pl->v.size())));
        EXPECT_TRUE(FileSoundOutput::played().empty());
    }
    // One entry with frames keeps a repeated list going round.
    FileSoundOutput::clear();
    // Empty entries stand on both sides of the only one with frames, so each round passes over two
    // of them. Three full passes show that the count of fruitless entries starts anew after one
    // that played.
    replaceList(pl, {z0, paths[0], z1});
    pl->repeat->setState(RepeatMode::List);
    player->currentIndex = 0;
    press(player->play);
    EXPECT_TRUE(waitUntil([&] { return FileSoundOutput::played().size() >= 3 * whole(0).size(); }, 10000));
    EXPECT_FALSE(player->t->stopped);
}

TEST_F(Playback, PlayAndStopFasterThanTheThreadStartsKeepTheIndex) {
    // An entry that takes seconds to play: no stop comes after its end, however loaded the machine.
    const std::string longer = dir.file("long.zarnv2");
    writeZarnFile(longer, 1000, 64, 44);
    replaceList(pl, {paths[0], longer, paths[2]});
    player->currentIndex = 1;
    std::vector<std::shared_ptr<PlayThread>> threads;
    // Each round starts a thread and stops it at once, often before it has run at all. A stop that
    // comes so early must not be taken for the end of the entry, which would move the index on to
    // 2.
    for (int i = 0; i < 200; ++i) {
        QTest::mouseClick(player->play, Qt::LeftButton);
        // The next play replaces the player's thread, so a reference is kept here to wait for each
        // of them later.
        threads.push_back(player->t);
        QTest::mouseClick(player->stop, Qt::LeftButton);
        // Events are handled only every 16th round, so those of ended threads pile up and arrive
        // while a later playback is current.
        if (i % 16 == 0) QApplication::processEvents();
    }
    // An open dialog ends the wait as well: its thread stays alive until it is answered, and the
    // full 20 seconds would pass for nothing.
    EXPECT_TRUE(waitUntil([&] {
        return std::none_of(threads.begin(), threads.end(), [](const auto& t) { return t->isAlive(); }) ||
               !openViewers().empty();
    }, 20000));
    QTest::qWait(20);
    EXPECT_TRUE(openViewers().empty());
    // Runs only after a failed check, so that no thread is left waiting for an answer.
    for (ThrowableViewer* v : openViewers()) v->b->click();
    EXPECT_EQ(player->currentIndex, 1);  // every stop keeps the entry it stopped
    EXPECT_FALSE(player->stop->isEnabled());
    EXPECT_TRUE(player->play->isPlay());
}

TEST_F(Playback, TransportPressesFasterThanAnyUserKeepTheIndexInTheList) {
    pl->show();
    // The fixed seed gives the same presses on each run; only the timing of the threads differs.
    std::mt19937 random(9);
    std::vector<std::shared_ptr<PlayThread>> threads;
    std::vector<QString> dialogs;
    // Notes the title of each dialog and closes it at once, since its thread would otherwise wait
    // and the presses would stall. The titles are judged at the end.
    auto answerDialogs = [&dialogs] {
        for (ThrowableViewer* v : openViewers()) {
            dialogs.push_back(v->windowTitle());
            v->b->click();
        }
    };
    const std::vector<QPushButton*> buttons = {player->play, player->stop, player->last, player->next};
    for (int i = 0; i < 400; ++i) {
        if (random() % 32 == 0) {
            const QRect row = pl->l->visualRect(pl->l->model()->index(static_cast<int>(random() % 3), 0));
            QTest::mouseDClick(pl->l->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            QTest::mouseClick(buttons[random() % buttons.size()], Qt::LeftButton);
        }
        // Many presses keep the same thread, so it is added only when it has changed.
        if (threads.empty() || threads.back() != player->t) threads.push_back(player->t);
        pl->repeat->setState(static_cast<RepeatMode>(random() % 3));
        if (random() % 8 == 0) QTest::qWait(static_cast<int>(random() % 10));
        answerDialogs();
    }
    // Stops the thread itself, whatever state the last random press left the buttons in.
    player->t->stop(0);
    // Dialogs are answered inside the condition, because a thread may still open one while it
    // winds down.
    EXPECT_TRUE(waitUntil([&] {
        answerDialogs();
        return std::none_of(threads.begin(), threads.end(), [](const auto& t) { return t->isAlive(); });
    }, 20000));
    // The text after the check is evaluated only on failure, when there is a first title to show.
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
    EXPECT_GE(player->currentIndex, 0);
    EXPECT_LT(player->currentIndex, 3);
    pl->hide();
}

TEST_F(Playback, WheelAndKeysSeekAsTheEndOfADragDoes) {
    const std::string path = dir.file("long.zarnv2");
    writeZarnFile(path, 200, 64, 33);
    // The fixture's decoded frames cover its own three files, so this one is decoded here.
    const std::vector<std::vector<uint8_t>> frames = decodedFrames(path);
    replaceList(pl, {path});
    for (const bool wheel : {true, false}) {
        SCOPED_TRACE(wheel ? "wheel" : "key");
        FileSoundOutput::clear();
        player->currentIndex = 0;
        press(player->play);
        ASSERT_TRUE(waitUntil([this] { return player->sb->getValue() >= 1; }));
        // Paused, the bar stands still, so the change from before to target comes from the wheel
        // or key alone.
        press(player->play);  // pause
        QTest::qWait(100);
        const int before = player->sb->getValue();
        if (wheel) {
            const QPointF at(player->sb->width() / 2.0, player->sb->height() / 2.0);
            // One notch of a wheel is 120, so this is three notches down, given as an angle and
            // not as pixels.
            QWheelEvent turn(at, player->sb->mapToGlobal(at), QPoint(), QPoint(0, -3 * 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(player->sb, &turn);
        } else {
            QTest::keyClick(player->sb, Qt::Key_PageDown);
        }
        const auto target = static_cast<size_t>(player->sb->getValue());
        // The seek must jump at least 3 frames. With before at 10, target is 13 or more and the
        // frame before it, 12 or more, lies beyond what was playing at the pause; a smaller jump
        // would make the last check worthless.
        ASSERT_GT(target, static_cast<size_t>(before) + 2);
        press(player->play);  // resume where the bar stands
        // From the frame after the seek on, the frames decode as in the file.
        const std::vector<uint8_t> after = concat(frames, target + 1, target + 6);
        // The comparison covers five frames and leaves out the target frame, which is decoded
        // without the tails of the frame before it.
        EXPECT_TRUE(waitUntil([&] { return find(FileSoundOutput::played(), after) >= 0; }));
        press(player->stop);
        ASSERT_TRUE(waitStopped());
        // Finding the frame just before the target would mean that playback went on from the old
        // place instead of jumping.
        EXPECT_EQ(find(FileSoundOutput::played(), frames[target - 1]), -1);  // skipped
    }
}
