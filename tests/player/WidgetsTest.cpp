/*
 * Drives the player's widgets directly and compares pixels, texts and positions with expected
 * values. The first tests need no main window: they build a single button, bar or analyser, then
 * probe pixels of a grabbed image or call static helpers. The PlayerTab tests work on the window
 * and playlist that the base fixture builds, through clicks, key events and direct calls, and then
 * check entry order, current index and label. No test here starts playback, so the index moves
 * only through the edits and clicks themselves.
 */
#include "player/PlayerFixture.h"

#include "player/JZarnBar.h"
#include "player/SpectrumAnalyser.h"
#include "player/TransportButtons.h"
#include "support/AnsweringFileChooser.h"

#include <QApplication>

#include <limits>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The fixed size makes the pixel coordinates in the tests below meaningful, and grab() paints the
// widget without it being shown. The size stays set on the widget afterwards.
QImage face(QWidget& b) {
    b.setFixedSize(100, 100);
    return b.grab().toImage();
}

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

}  // namespace

TEST(TransportButtons, PaintTheirSymbolsInTheirColours) {
    JPlayButton play;
    QImage img = face(play);
    EXPECT_EQ(at(img, 40, 50), QColor(0, 255, 0));  // inside the triangle
    EXPECT_NE(at(img, 65, 35), QColor(0, 255, 0));  // outside it
    play.setPlay(false);
    img = face(play);
    EXPECT_EQ(at(img, 35, 50), QColor(0, 0, 0));    // left bar
    EXPECT_NE(at(img, 50, 50), QColor(0, 0, 0));    // the gap
    EXPECT_EQ(at(img, 60, 50), QColor(0, 0, 0));    // right bar
    play.setEnabled(false);                         // brings the triangle back, disabled
    EXPECT_TRUE(play.isPlay());
    EXPECT_EQ(at(face(play), 40, 50), QColor(220, 220, 220));

    JStopButton stop;
    // The three probes pin down the square's edges: 30 and 69 are inside and 70 is outside, so it
    // is 40 pixels wide and high.
    EXPECT_EQ(at(face(stop), 30, 30), QColor(0, 0, 255));
    EXPECT_EQ(at(face(stop), 69, 69), QColor(0, 0, 255));
    EXPECT_NE(at(face(stop), 70, 70), QColor(0, 0, 255));
    stop.setEnabled(false);
    EXPECT_EQ(at(face(stop), 50, 50), QColor(220, 220, 220));

    JNextButton next;
    EXPECT_EQ(at(face(next), 68, 32), QColor(0, 0, 0));  // the bar, x 67 to 69
    EXPECT_EQ(at(face(next), 40, 50), QColor(0, 0, 0));
    JLastButton last;
    EXPECT_EQ(at(face(last), 31, 32), QColor(0, 0, 0));  // the bar, x 30 to 32
    EXPECT_NE(at(face(last), 34, 32), QColor(0, 0, 0));
}

TEST(TransportButtons, RepeatCyclesAndItsFaceFollows) {
    JRepeatButton r;
    EXPECT_EQ(r.getState(), RepeatMode::Off);
    // state 0: the upper arc alone, at (16, 18); its first row spans x 11 to 22.
    QImage img = face(r);
    EXPECT_EQ(at(img, 16 + 11, 18), QColor(0, 0, 0));
    EXPECT_EQ(at(img, 16 + 22, 18), QColor(0, 0, 0));
    EXPECT_NE(at(img, 16 + 23, 18), QColor(0, 0, 0));
    r.click();
    EXPECT_EQ(r.getState(), RepeatMode::List);
    img = face(r);
    EXPECT_EQ(at(img, 16 + 11, 10), QColor(0, 0, 0));       // upper arc moved up
    EXPECT_EQ(at(img, 16 + 15, 28 + 12), QColor(0, 0, 0));  // lower arc, row 12 spans 10 to 21
    EXPECT_EQ(at(img, 16 - 1, 28 + 4), QColor(0, 0, 0));    // its arrowhead reaches x -1
    r.click();
    img = face(r);
    EXPECT_EQ(at(img, 10 + 11, 10), QColor(0, 0, 0));
    // The digit's shape depends on the font, so dark pixels are counted instead of probing fixed
    // points. Only pure black counts; antialiased edge pixels do not.
    int ink = 0;  // the "1" right of x 45, above the baseline at y 35
    for (int x = 45; x < 62; ++x) {
        for (int y = 12; y < 35; ++y) ink += at(img, x, y) == QColor(0, 0, 0);
    }
    EXPECT_GT(ink, 20);
    // The third click takes the state from 2 to 3, which wraps to Off.
    r.click();
    EXPECT_EQ(r.getState(), RepeatMode::Off);
    r.setState(static_cast<RepeatMode>(5));  // as a settings file may give it
    img = face(r);
    EXPECT_NE(at(img, 16 + 11, 18), QColor(0, 0, 0));  // no arcs
    r.click();
    EXPECT_EQ(r.getState(), static_cast<RepeatMode>(6));  // only 3 wraps
    r.setState(static_cast<RepeatMode>(std::numeric_limits<int>::max()));
    r.click();
    EXPECT_EQ(r.getState(), static_cast<RepeatMode>(std::numeric_limits<int>::min()));  // as int arithmetic wraps
}

TEST(JZarnBar, TextsAndRange) {
    struct Case {
        int value, max;
        const char* text;
    };
    // The numbers are cut, not rounded: 2800 of 2810 is 99.6%, shown as 99, and 2800 frames of 944
    // samples at 44100 Hz last 59.9 s, shown as 59. A maximum of 0 must give 0% and not divide by
    // zero.
    for (const Case c : {Case{0, 10, "0% - 0'00\""}, Case{1000, 4000, "25% - 0'21\""}, Case{0, 0, "0% - 0'00\""},
                         Case{2800, 2810, "99% - 0'59\""}}) {
        EXPECT_EQ(JZarnBar::text(c.value, c.max), c.text);
    }
    JZarnBar bar(Qt::Horizontal, 0, 10, 0, 10, nullptr);
    bar.setMaximum(4000);
    bar.setValue(5000);
    EXPECT_EQ(bar.getValue(), 3990);  // held at maximum - extent
    // A range smaller than the extent shrinks the extent too, from 10 to 0; otherwise maximum -
    // extent would be -10.
    bar.setMaximum(0);
    EXPECT_EQ(bar.getValue(), 0);
    EXPECT_EQ(bar.getExtent(), 0);
    EXPECT_EQ(JZarnBar::textFont().pixelSize(), 20);
    EXPECT_TRUE(JZarnBar::textFont().bold());
}

TEST(SpectrumAnalyser, OutlineOfTheLowerBins) {
    SpectrumAnalyser sa;
    EXPECT_EQ(sa.sizeHint(), QSize(100, 50));
    QPolygon p = SpectrumAnalyser::outline(sa.spectrum());
    // Two base points come before the bins, so bin i is p[2 + i]. Bin 127 falls on x 99, the last
    // column of the 100-pixel width, and bin 128 already on x 100.
    ASSERT_EQ(p.size(), 2 + 512);
    EXPECT_EQ(p[0], QPoint(100, 50));
    EXPECT_EQ(p[2], QPoint(0, 50));
    EXPECT_EQ(p[2 + 127].x(), 99);
    EXPECT_EQ(p[2 + 128].x(), 100);
    // A constant signal puts its whole sum in bin 0: 1024 * 10 = 10240. Four pixels up from the
    // base line at y 50 is y 46.
    sa.update(SampleRow(1024, 10));  // bin 0: 10240, 4 pixels up
    EXPECT_EQ(SpectrumAnalyser::outline(sa.spectrum())[2], QPoint(0, 46));
    try {
        // The length must be refused before the stored spectrum is touched; the check after the
        // catch still finds the 10240 of the previous update.
        sa.update(SampleRow(1000, 1));
        ADD_FAILURE() << "1000 samples were transformed";
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "The number of samples must be a power of 2.");
    }
    EXPECT_DOUBLE_EQ(sa.spectrum()[0].re, 10240.0);  // kept
    // Squaring 3e300 would overflow a double to infinity, so the magnitude has to be computed
    // without plain squares.
    EXPECT_DOUBLE_EQ(SpectrumAnalyser::magnitude({3e300, 4e300}), 5e300);
}

// Adds four files, e0 to e3, that hold a header and no frames after it. The headers declare 100,
// 200, 300 and 400 frames, which is enough for tests that list files but never decode them.
class PlayerTab : public PlayerWindow {
protected:
    void SetUp() override {
        PlayerWindow::SetUp();
        for (int i = 0; i < 4; ++i) {
            paths.push_back(dir.file("e" + std::to_string(i) + ".zarnv2"));
            writeBytes(paths.back(), zarnHeaderBytes(100 * (i + 1), 64));
        }
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (const ZarnFile& f : pl->v.toVector()) out.push_back(f.getName());
        return out;
    }
    void select(const std::vector<int>& rows) { pl->setSelectedIndices(rows); }
    std::vector<std::string> paths;
};

TEST_F(PlayerTab, StartsIdleAndEditShowsThePlaylist) {
    EXPECT_EQ(player->l->text(), "No file loaded...");
    // The list type is spelled out because the buttons are of different classes, from which no
    // common element type could be deduced.
    for (QPushButton* b : std::initializer_list<QPushButton*>{player->play, player->stop, player->last, player->next}) {
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_TRUE(player->t->stopped);
    EXPECT_EQ(player->currentIndex, 0);
    player->open->click();
    EXPECT_EQ(player->open->text(), "Hide");
    EXPECT_TRUE(pl->isVisible());
    EXPECT_EQ(pl->pos(), QPoint(w->x(), w->y() + 260));
    // Six equal cells across the row, the pixels left over split at its ends.
    for (QPushButton* b : {pl->add_, pl->remove_, pl->up_, pl->down_, static_cast<QPushButton*>(pl->repeat), pl->rien}) {
        EXPECT_EQ(b->size(), QSize(68, 50));
    }
    EXPECT_EQ(pl->add_->x(), 1);
    EXPECT_EQ(pl->rien->x(), 1 + 5 * 68);
    // The playlist can be hidden by its frame, by Escape or by the same button that opened it. The
    // first two bypass that button, so its text must be set back to Edit for them as well.
    pl->close();  // through its frame
    EXPECT_FALSE(pl->isVisible());
    EXPECT_EQ(player->open->text(), "Edit");
    player->open->click();
    QTest::keyClick(pl, Qt::Key_Escape);  // as the close box
    EXPECT_FALSE(pl->isVisible());
    EXPECT_EQ(player->open->text(), "Edit");
    player->open->click();
    player->open->click();
    EXPECT_FALSE(pl->isVisible());
    EXPECT_EQ(pl->windowTitle(), "Playlist");
}

TEST_F(PlayerTab, AddThroughTheChooserEnablesTheButtonsAndCounts) {
    ScopedFileChooser chooser;
    // One answer is queued for two clicks on Add: the second click finds the queue empty and gets
    // an empty list, which stands for a cancelled dialog.
    chooser->answers.push_back({File(paths[0]), File(paths[1])});
    pl->add_->click();
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].title, "Open a ZarnV2 File");
    EXPECT_TRUE(chooser->requests[0].multiSelection);
    EXPECT_EQ(chooser->requests[0].filter.getDescription(), "ZarnV2 Files");
    EXPECT_EQ(order(), (std::vector<std::string>{"e0.zarnv2", "e1.zarnv2"}));
    EXPECT_EQ(w->getRoot(), dir.path() + "/");
    EXPECT_EQ(player->l->text(), "2 files loaded");
    EXPECT_TRUE(player->play->isEnabled());
    EXPECT_TRUE(player->next->isEnabled());
    pl->add_->click();  // cancelled: only the count text again
    EXPECT_EQ(pl->v.size(), 2);
    // The folder of the first choice was remembered as the root, and the next dialog starts there.
    EXPECT_EQ(chooser->requests[1].directory, dir.path() + "/");
}

TEST_F(PlayerTab, LastAndNextMoveTheIndexInsideTheListWhenIdle) {
    load({paths[0], paths[1], paths[2]});
    player->last->click();
    EXPECT_EQ(player->currentIndex, 0);
    // Three clicks on a list of three entries take the index from 0 to 1, to 2, and leave it at 2.
    player->next->click();
    player->next->click();
    player->next->click();
    EXPECT_EQ(player->currentIndex, 2);  // never past the last entry
    player->last->click();
    EXPECT_EQ(player->currentIndex, 1);
}

TEST_F(PlayerTab, DeleteKeyRemovesSelectedRowsAndFollowsTheIndex) {
    load(paths);
    player->currentIndex = 3;
    select({0, 2});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent straight to the list, so the key arrives at once and needs neither focus nor a visible
    // window.
    QApplication::sendEvent(pl->l, &del);
    EXPECT_EQ(order(), (std::vector<std::string>{"e1.zarnv2", "e3.zarnv2"}));
    // Both removed rows, 0 and 2, lay before the index, so it drops by two, from 3 to 1.
    EXPECT_EQ(player->currentIndex, 1);  // still on e3
    EXPECT_EQ(player->l->text(), "2 files loaded");
    pl->remove();  // nothing selected: nothing removed
    EXPECT_EQ(pl->v.size(), 2);
    select({0, 1});
    pl->remove_->click();
    EXPECT_TRUE(pl->v.isEmpty());
    EXPECT_EQ(player->l->text(), "No file loaded...");
    EXPECT_FALSE(player->play->isEnabled());
    EXPECT_FALSE(player->last->isEnabled());
}

TEST_F(PlayerTab, UpAndDownMoveTheSelectionAsABlock) {
    load(paths);
    player->currentIndex = 1;
    select({2, 3});
    pl->up_->click();
    EXPECT_EQ(order(), (std::vector<std::string>{"e0.zarnv2", "e2.zarnv2", "e3.zarnv2", "e1.zarnv2"}));
    EXPECT_EQ(pl->getSelectedIndices(), (std::vector<int>{1, 2}));
    // The block e2, e3 moved up one row, which pushed e1 from row 1 to row 3.
    EXPECT_EQ(player->currentIndex, 3);  // follows e1
    // One selected row at the edge holds back the whole selection: row 2 could move up, but row 0
    // cannot.
    select({0, 2});
    pl->up();  // touches the top: nothing
    EXPECT_EQ(order()[0], "e0.zarnv2");
    select({0, 1});
    pl->down_->click();
    EXPECT_EQ(order(), (std::vector<std::string>{"e3.zarnv2", "e0.zarnv2", "e2.zarnv2", "e1.zarnv2"}));
    select({3});
    pl->down();  // touches the bottom: nothing
    EXPECT_EQ(order()[3], "e1.zarnv2");
    // For an empty selection the results lie at or beyond the list's edges: 0 is the top row, and
    // 1000000000 is past the end of this list.
    EXPECT_EQ(Playlist::max({}), 1000000000);
    EXPECT_EQ(Playlist::min({}), 0);
}

TEST_F(PlayerTab, RendererColoursCurrentAndSelectedRows) {
    load(paths);
    player->currentIndex = 1;
    ZarnCellRenderer r(w);
    const ZarnFile e1{File(paths[1])};
    // Row 1 is both current and selected, row 0 neither. The number in the text is the row passed
    // in plus one, whatever file comes with it: e1 is shown as "2 - " here and as "1 - " below.
    const auto current = r.getListCellRendererComponent(e1, 1, true);
    EXPECT_EQ(current.text.toStdString(), "2 - " + e1.toString());
    EXPECT_EQ(current.background, QColor(192, 192, 192));
    EXPECT_EQ(current.foreground, QColor(0, 0, 0));
    const auto other = r.getListCellRendererComponent(e1, 0, false);
    EXPECT_TRUE(other.text.startsWith("1 - "));
    EXPECT_EQ(other.background, QColor(255, 255, 255));
    EXPECT_EQ(other.foreground, QColor(128, 128, 128));
    // As painted: the first row's background is white, the selected second light gray.
    pl->show();
    select({1});
    // Lets the event loop lay out and paint the list before its rows are located and sampled.
    QTest::qWait(20);
    const QImage img = pl->l->viewport()->grab().toImage();
    const QRect row0 = pl->l->visualRect(pl->l->model()->index(0, 0));
    const QRect row1 = pl->l->visualRect(pl->l->model()->index(1, 0));
    // Sampled near the right edge, away from the text at the left, so that the background colour
    // is read.
    EXPECT_EQ(img.pixelColor(row0.right() - 2, row0.center().y()), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(row1.right() - 2, row1.center().y()), QColor(192, 192, 192));
    // The window outlives the test, so the playlist would otherwise stay on screen during later
    // ones.
    pl->hide();
}
