// The windows as a user sees them under a reparenting window manager: frames
// with title bars and borders, a real X server, real painting on the screen.
#include "player/JZarnBar.h"
#include "player/PlayerFixture.h"
#include "support/OpenViewers.h"
#include "support/XSession.h"
#include "ui/OuterFrame.h"

#include <QListView>
#include <QPushButton>
#include <QScreen>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

QImage onScreen(const QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

QRect inWindow(const QWidget* w) { return {w->mapTo(w->window(), QPoint(0, 0)), w->size()}; }

class UnderWindowManager : public PlayerWindow {
protected:
    void SetUp() override {
        PlayerWindow::SetUp();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        home = QRect(screen.width() / 2 - 205, screen.height() / 2 - 130, 410, 260);
        // The frame exists once the manager has reparented the window and Qt has seen it.
        ASSERT_TRUE(waitUntil([this] { return framed(w) && XSession::outerFrame(w) == home; }))
            << text(XSession::outerFrame(w));
    }
    void TearDown() override {
        if (pl->isVisible()) pl->windowClosing();
        PlayerWindow::TearDown();
    }
    static bool framed(const QWidget* window) { return OuterFrame::margins(window).top() > 0; }
    QRect dockedUnder(const QRect& main) const { return {main.x(), main.y() + 260, 410, 400}; }
    void showPlaylist() {
        QTest::mouseClick(player->open, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] {
            return pl->isVisible() && framed(pl) && XSession::outerFrame(pl) == dockedUnder(XSession::outerFrame(w));
        })) << text(XSession::outerFrame(pl)) << " under " << text(XSession::outerFrame(w)) << " visible "
            << pl->isVisible() << " margin " << OuterFrame::margins(pl).top();
    }
    static std::string text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    }
    QRect home;
};

}  // namespace

TEST_F(UnderWindowManager, FramesAreTheOuterBoundsAndThePlaylistDocksBelow) {
    EXPECT_EQ(w->frameGeometry(), home);  // Qt sees the frame the X server has
    const QMargins m = OuterFrame::margins(w);
    EXPECT_EQ(w->size(), QSize(410 - m.left() - m.right(), 260 - m.top() - m.bottom()));
    EXPECT_TRUE(w->rect().contains(inWindow(player->sb)));  // the seek bar is whole in the client area
    EXPECT_TRUE(w->rect().contains(inWindow(player->next)));

    showPlaylist();
    const QRect dialog = XSession::outerFrame(pl);
    EXPECT_EQ(dialog.top(), home.top() + 260);
    EXPECT_FALSE(dialog.intersects(home));  // never over the main window
    EXPECT_GT(OuterFrame::margins(pl).top(), 0);  // a title bar of its own
    // The list fills the client area below the buttons: no empty band between them.
    EXPECT_EQ(inWindow(pl->l).top(), inWindow(pl->buttons).bottom() + 1);
    EXPECT_EQ(inWindow(pl->l).bottom(), pl->rect().bottom());
    QTest::qWait(300);  // three dockings later it has not moved
    EXPECT_EQ(XSession::outerFrame(pl), dialog);

    // Moving the main window drags the dialog along.
    w->move(100, 50);
    EXPECT_TRUE(waitUntil([this] { return XSession::outerFrame(pl) == dockedUnder(QRect(100, 50, 410, 260)); }))
        << text(XSession::outerFrame(pl)) << " under " << text(XSession::outerFrame(w));
    EXPECT_EQ(XSession::outerFrame(w), QRect(100, 50, 410, 260));
    w->move(home.topLeft());
}

TEST_F(UnderWindowManager, ButtonRowIsSixEqualCellsAndTheRepeatFacesFitThem) {
    showPlaylist();
    const std::vector<QPushButton*> cells = {pl->add_, pl->remove_, pl->up_, pl->down_, pl->repeat, pl->rien};
    const int width = pl->buttons->width() / 6;
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->width(), width);
        EXPECT_EQ(cells[i]->height(), 50);
        if (i > 0) {
            EXPECT_EQ(cells[i]->x(), cells[i - 1]->x() + width);
        }
    }
    EXPECT_GE(width, 60);

    // The faces as they show on the screen, clicked through 1 and 2.
    const QColor black(0, 0, 0);
    auto inkIn = [&black](const QImage& img, QRect r) {
        int ink = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) ink += img.pixelColor(x, y) == black;
        }
        return ink;
    };
    const QRect one(45, 12, 18, 23);  // right of x 45, above the baseline at 35
    QTest::mouseClick(pl->repeat, Qt::LeftButton);
    ASSERT_EQ(pl->repeat->getState(), RepeatMode::List);
    QImage face;
    ASSERT_TRUE(waitUntil([&] { return (face = onScreen(pl->repeat)).pixelColor(16 + 11, 10) == black; }));
    EXPECT_EQ(face.pixelColor(16 + 33, 10 + 8), black);   // the upper arc's arrowhead, whole
    EXPECT_EQ(face.pixelColor(16 + 29, 28 + 4), black);   // the lower arc's right side
    EXPECT_LT(inkIn(face, one), 20);
    QTest::mouseClick(pl->repeat, Qt::LeftButton);
    ASSERT_EQ(pl->repeat->getState(), RepeatMode::Entry);
    ASSERT_TRUE(waitUntil([&] { return (face = onScreen(pl->repeat)).pixelColor(10 + 11, 10) == black; }));
    EXPECT_GT(inkIn(face, one), 20);  // the "1" shows: state 2 differs from state 1
    EXPECT_EQ(face.pixelColor(10 + 33, 10 + 8), black);
    QTest::mouseClick(pl->repeat, Qt::LeftButton);
    EXPECT_EQ(pl->repeat->getState(), RepeatMode::Off);
}

TEST_F(UnderWindowManager, EscapeAndTheCloseBoxHideThePlaylistAndTheButtonFollows) {
    showPlaylist();
    EXPECT_EQ(player->open->text(), "Hide");
    QTest::keyClick(pl->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([this] { return !pl->isVisible(); }));
    EXPECT_EQ(player->open->text(), "Edit");
    showPlaylist();  // one click opens it again
    EXPECT_EQ(player->open->text(), "Hide");
    XSession::requestClose(pl);
    EXPECT_TRUE(waitUntil([this] { return !pl->isVisible(); }));
    EXPECT_EQ(player->open->text(), "Edit");
}

namespace {

// Entries long enough to play for seconds, repeated until stopped.
class PlayingUnderWindowManager : public UnderWindowManager {
protected:
    void SetUp() override {
        UnderWindowManager::SetUp();
        FileSoundOutput::clear();
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            paths.push_back(dir.file("long" + std::to_string(i) + ".zarnv2"));
            writeZarnFile(paths.back(), 300, 64, 20 + i);
        }
        load(paths);
        pl->repeat->setState(RepeatMode::Entry);
    }
    void click(QWidget* b) { QTest::mouseClick(b, Qt::LeftButton); }
    bool playing() { return waitUntil([this] { return player->sb->getValue() >= 2; }); }
    // Once the old thread has ended and every queued change is done: what the user sees now.
    void expectNewPlaybackShown(const std::shared_ptr<PlayThread>& old) {
        ASSERT_TRUE(waitUntil([&old] { return !old->isAlive(); }));
        QTest::qWait(100);
        EXPECT_NE(player->t, old);
        EXPECT_FALSE(player->t->stopped);
        EXPECT_TRUE(player->stop->isEnabled());
        EXPECT_FALSE(player->play->isPlay());  // the pause face
        EXPECT_TRUE(waitUntil([this] { return onScreen(player->stop).pixelColor(50, 50) == QColor(0, 0, 255); }));
        const int at = player->sb->getValue();
        EXPECT_TRUE(waitUntil([this, at] { return player->sb->getValue() > at; }));  // and it plays
    }
};

}  // namespace

TEST_F(PlayingUnderWindowManager, DoubleClickDuringPlaybackLeavesStopEnabled) {
    click(player->play);
    ASSERT_TRUE(playing());
    const auto first = player->t;
    showPlaylist();
    const QRect row = pl->l->visualRect(pl->l->model()->index(2, 0));
    QTest::mouseDClick(pl->l->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(player->currentIndex, 2);
    expectNewPlaybackShown(first);
    EXPECT_TRUE(openViewers().empty());
}

TEST_F(PlayingUnderWindowManager, StopThenPlayAtOnceLeavesStopEnabled) {
    click(player->play);
    ASSERT_TRUE(playing());
    const auto first = player->t;
    click(player->stop);
    click(player->play);
    expectNewPlaybackShown(first);
}
