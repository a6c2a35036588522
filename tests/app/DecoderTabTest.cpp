/*
 * Drives the decoder tab through simulated mouse clicks, with a chooser that answers from the test
 * and decode jobs that run on their own threads. The fixture writes small input files, chooses
 * them and waits in the event loop until the tab is idle, since a job's changes reach the widgets
 * only through that loop. Tests cover the built state, the proposed names, a full decode, a
 * cancelled one and a failing one. The last two tests take the progress bar and the job report by
 * themselves, without the tab.
 */
#include "app/ZarnV2Decoder.h"

#include "app/ZarnV2.h"
#include "jobs/DecodeThread.h"
#include "support/AnsweringFileChooser.h"
#include "support/OpenViewers.h"
#include "support/TempDir.h"
#include "ui/BarJobReport.h"
#include "ui/ThrowableViewer.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

std::string text(const QLabel* l) { return l->text().toStdString(); }

class DecoderTab : public ::testing::Test {
protected:
    // A test that fails half way may leave its job running, so it is stopped and joined before the
    // folder with its files goes.
    void TearDown() override {
        if (d->dt) {
            d->dt->stop(0);
            d->dt->join();
        }
        // Lets changes the job has queued run while the window is still there.
        QTest::qWait(1);
        window->hide();
    }

    // A .zarnv2 file of `frames` empty frames at 64 kbps whose header announces `announced`.
    std::string zarnFile(const std::string& name, int32_t announced, int frames, int32_t bitrate = 64) {
        std::vector<uint8_t> bytes = zarnHeaderBytes(announced, bitrate);
        // 176 bytes is the frame size at 64 kbps; the calls with another bit rate ask for no
        // frames or use a rate that the header check refuses.
        bytes.resize(bytes.size() + static_cast<size_t>(frames) * 176, 0);
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    void choose(const std::string& path) {
        // The answer has to be in place first, as the click opens the chooser and takes it at
        // once.
        chooser.answer(path);
        QTest::mouseClick(d->open, Qt::LeftButton);
    }
    bool waitUntilIdle() {
        // Both conditions are polled with events handled in between; a plain sleep would keep the
        // queued idle state from arriving.
        return QTest::qWaitFor([this] { return d->decode->text() == "Decode" && d->open->isEnabled(); }, 20000);
    }
    void expectIdleWithFile() {
        EXPECT_TRUE(d->open->isEnabled());
        EXPECT_FALSE(d->save->isEnabled());
        EXPECT_TRUE(d->decode->isEnabled());
        EXPECT_EQ(d->decode->text(), "Decode");
        // The bar goes back to 0 when the job ends, so its last percentage is not left standing.
        EXPECT_EQ(d->sb->getVal(), 0);
    }

    TempDir dir;
    ScopedFileChooser chooser;
    ZarnV2* window = new ZarnV2();  // lives on, as the program's windows do
    ZarnV2Decoder* d = window->decoder;
};

}  // namespace

TEST_F(DecoderTab, BuiltState) {
    EXPECT_EQ(text(d->l1), "No file loaded...");
    EXPECT_EQ(text(d->l2), "");
    EXPECT_FALSE(d->f1.has_value());
    EXPECT_FALSE(d->f2.has_value());
    EXPECT_EQ(d->open->text(), "Open...");
    EXPECT_EQ(d->save->text(), "Save...");
    EXPECT_EQ(d->decode->text(), "Decode");
    EXPECT_TRUE(d->open->isEnabled());
    EXPECT_FALSE(d->save->isEnabled());
    EXPECT_FALSE(d->decode->isEnabled());
    EXPECT_EQ(d->sb->getVal(), 0);
    EXPECT_FALSE(d->sb->isTextVisible());
    EXPECT_EQ(d->sb->minimum(), 0);
    EXPECT_EQ(d->sb->maximum(), 100);
    EXPECT_EQ(d->sb->orientation(), Qt::Horizontal);
    // The casts give the list one element type, as the scroll areas and the bar are different
    // classes.
    for (QWidget* w : {static_cast<QWidget*>(d->sp1), static_cast<QWidget*>(d->sp2), static_cast<QWidget*>(d->sb)}) {
        EXPECT_EQ(w->size(), QSize(300, 50));
    }
    for (QPushButton* b : {d->open, d->save, d->decode}) EXPECT_EQ(b->size(), QSize(100, 50));
    EXPECT_EQ(d->sp1->widget(), d->l1);
    EXPECT_EQ(d->sp2->widget(), d->l2);
    window->tp->setCurrentWidget(d);
    // Positions mean something only after the shown tab has been laid out, which takes a turn of
    // the event loop.
    QTest::qWait(1);
    // west and east sides, the input row above the output row, the bar at the bottom
    EXPECT_LT(d->sp1->mapTo(d, QPoint()).x(), d->open->mapTo(d, QPoint()).x());
    EXPECT_LT(d->sp1->mapTo(d, QPoint()).y(), d->sp2->mapTo(d, QPoint()).y());
    EXPECT_LT(d->sp2->mapTo(d, QPoint()).y(), d->sb->mapTo(d, QPoint()).y());
    EXPECT_EQ(d->sb->mapTo(d, QPoint()).y(), d->decode->mapTo(d, QPoint()).y());
    EXPECT_EQ(d->sb->mapTo(d, QPoint()).y() + 50, d->height());
}

TEST_F(DecoderTab, OpenShowsDurationBitrateAndProposal) {
    window->setRoot(std::string("/somewhere/"));
    // The time comes from the header alone, as the file holds no frames: 9580 frames of 944
    // samples at 44100 Hz are 205 seconds, or 3'25.
    const std::string song = zarnFile("Song.ZarnV2", 9580, 0, 128);
    choose(song);
    ASSERT_EQ(chooser->requests.size(), 1u);
    const FileChooser::Request& r = chooser->requests[0];
    EXPECT_EQ(r.parent, d);
    EXPECT_EQ(r.title, "Open a ZarnV2 File");
    EXPECT_EQ(r.directory, std::optional<std::string>("/somewhere/"));
    EXPECT_EQ(r.filter.getDescription(), "ZarnV2 Files");
    EXPECT_EQ(r.filter.getExtensions(), std::vector<std::string>{"zarnv2"});
    EXPECT_FALSE(r.multiSelection);

    EXPECT_EQ(window->getRoot(), std::optional<std::string>(dir.path() + "/"));
    EXPECT_EQ(d->f1->getPath(), song);
    EXPECT_EQ(text(d->l1), song + " (3'25 128kbps)");
    EXPECT_EQ(text(d->l2), dir.file("Song.decoded.wav"));
    EXPECT_EQ(d->f2->getPath(), dir.file("Song.decoded.wav"));
    EXPECT_TRUE(d->decode->isEnabled());
    EXPECT_TRUE(d->open->isEnabled());
    EXPECT_FALSE(d->save->isEnabled());

    choose(zarnFile("empty.zarnv2", 0, 0));
    EXPECT_EQ(text(d->l1), dir.file("empty.zarnv2") + " (0'00 64kbps)");
    // The second dialog starts in the folder of the first file, which the tab made the new root.
    EXPECT_EQ(chooser->requests[1].directory, std::optional<std::string>(dir.path() + "/"));
}

TEST_F(DecoderTab, CancelledChooserChangesNothing) {
    window->setRoot(std::nullopt);
    choose("");
    EXPECT_EQ(chooser->requests.at(0).directory, std::nullopt);
    EXPECT_EQ(window->getRoot(), std::nullopt);
    EXPECT_EQ(text(d->l1), "No file loaded...");
    EXPECT_FALSE(d->decode->isEnabled());

    const std::string song = zarnFile("a.zarnv2", 47, 0);
    choose(song);
    // The root differs from the chosen file's folder now, so a cancel that set it again would
    // show.
    window->setRoot(std::string("/elsewhere/"));
    choose("");
    EXPECT_EQ(window->getRoot(), std::optional<std::string>("/elsewhere/"));
    EXPECT_EQ(d->f1->getPath(), song);
    EXPECT_EQ(d->f2->getPath(), dir.file("a.decoded.wav"));
    EXPECT_EQ(text(d->l1), song + " (0'01 64kbps)");
    EXPECT_EQ(text(d->l2), dir.file("a.decoded.wav"));
    EXPECT_TRUE(d->decode->isEnabled());
}

TEST_F(DecoderTab, FilterShowsDirectoriesAndZarnV2Files) {
    const ZarnV2Decoder::ZarnV2FileFilter filter;
    EXPECT_EQ(filter.getDescription(), "ZarnV2 Files");
    EXPECT_TRUE(filter.accept(File(dir.path())));
    EXPECT_TRUE(filter.accept(File(dir.file("a.zarnv2"))));
    EXPECT_TRUE(filter.accept(File(dir.file("B.ZarnV2"))));
    // Only the last extension counts, and a name without a dot has none.
    EXPECT_FALSE(filter.accept(File(dir.file("a.zarnv2.wav"))));
    EXPECT_FALSE(filter.accept(File(dir.file("zarnv2"))));
}

TEST_F(DecoderTab, ProposedOutputNames) {
    // The path is cut at its last ".zarnv2" in any letter case and what follows is dropped, even a
    // whole file name as in the last row.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/d/a.ZARNV2", "/d/a.decoded.wav"},
        {"/d/x.zarnv2/b.zarnv2", "/d/x.zarnv2/b.decoded.wav"},  // the last occurrence
        {"/Music/Song.ZarnV2", "/Music/Song.decoded.wav"},      // the kept part keeps its case
        {"/d/a.zarnv2.bak", "/d/a.decoded.wav"},
        {"/d/track", "/d/track.decoded.wav"},  // no ".zarnv2": the whole path
        {"/d/x.zarnv2/track.ogg", "/d/x.decoded.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZarnV2Decoder::proposeOutput(c.in), c.out) << c.in;
}

TEST_F(DecoderTab, DecodeThenIdleAgain) {
    choose(zarnFile("three.zarnv2", 3, 3));
    QTest::mouseClick(d->decode, Qt::LeftButton);
    // Read before the event loop runs again, so a job that is already done cannot have reset the
    // button yet.
    EXPECT_EQ(d->decode->text(), "Cancel");
    EXPECT_TRUE(d->decode->isEnabled());
    EXPECT_FALSE(d->open->isEnabled());
    EXPECT_FALSE(d->save->isEnabled());
    ASSERT_TRUE(waitUntilIdle());
    expectIdleWithFile();
    EXPECT_TRUE(d->sb->toolTip().startsWith("Average decoding speed: ")) << d->sb->toolTip().toStdString();
    // A 46-byte header, then 944 stereo samples of 4 bytes for each frame: 46 + 3 * 3776 = 11374.
    EXPECT_EQ(readBytes(dir.file("three.decoded.wav")).size(), 46u + 3 * 3776);
    EXPECT_EQ(text(d->l1), dir.file("three.zarnv2") + " (0'00 64kbps)");

    // the same file again
    std::filesystem::remove(dir.file("three.decoded.wav"));
    QTest::mouseClick(d->decode, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(readBytes(dir.file("three.decoded.wav")).size(), 46u + 3 * 3776);
}

TEST_F(DecoderTab, CancelEndsAfterTheCurrentFrame) {
    const int announced = 100000;  // no frame data: each frame decodes from zero bytes
    choose(zarnFile("long.zarnv2", announced, 0));
    QTest::mouseClick(d->decode, Qt::LeftButton);
    QTest::mouseClick(d->decode, Qt::LeftButton);  // now "Cancel"
    ASSERT_TRUE(waitUntilIdle());
    expectIdleWithFile();
    const auto bytes = readBytes(dir.file("long.decoded.wav"));
    // Even a cancel that comes at once lets the current frame finish, so at least 46 + 3776 = 3822
    // bytes are there.
    ASSERT_GE(bytes.size(), 46u + 3776);
    const size_t frames = (bytes.size() - 46) / 3776;
    // Division rounds down, so this fails if a part of a frame was written.
    EXPECT_EQ(bytes.size(), 46 + frames * 3776);
    EXPECT_LT(frames, static_cast<size_t>(announced));
    EXPECT_EQ(le32(bytes, 42), frames * 3776);  // the header says what the file holds
    // The size at offset 4 leaves out the file's first 8 bytes: 46 - 8 = 38 besides the samples.
    EXPECT_EQ(le32(bytes, 4), frames * 3776 + 38);
}

TEST_F(DecoderTab, InvalidFileIsShownAndItsJobFailsInTheErrorDialog) {
    const std::string bad = zarnFile("bad.zarnv2", 10, 10, 100);
    choose(bad);
    EXPECT_EQ(text(d->l1), bad + " (invalid file)");
    EXPECT_EQ(text(d->l2), dir.file("bad.decoded.wav"));
    EXPECT_TRUE(d->decode->isEnabled());

    QTest::mouseClick(d->decode, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return openViewer() != nullptr; }, 20000));
    ThrowableViewer* viewer = openViewer();
    EXPECT_EQ(viewer->windowTitle(), "InvalidZarnHeaderException");
    EXPECT_TRUE(viewer->ta->toPlainText().startsWith("InvalidZarnHeaderException Invalid bitrate detected: 100\n"));
    // Time enough for an idle state to arrive if the job had gone on without waiting.
    QTest::qWait(50);
    EXPECT_EQ(d->decode->text(), "Cancel");  // the job waits for the dialog
    QTest::mouseClick(viewer->b, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    expectIdleWithFile();
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.decoded.wav")));

    const std::string missing = dir.file("gone.zarnv2");
    // No file of this name was written; the tab still takes it and shows it as invalid.
    choose(missing);
    EXPECT_EQ(text(d->l1), missing + " (invalid file)");
    EXPECT_TRUE(d->decode->isEnabled());
}

// The bar as the toolkit paints it with its own text off, then the value and
// "%" in bold black, 20 pixels high (20 points at 72 dpi), at the baseline (150, 30).
QImage expectedBar(int value) {
    QProgressBar plain;
    plain.setRange(0, 100);
    plain.setValue(value);
    plain.setTextVisible(false);
    plain.setFixedSize(300, 50);
    QImage image = plain.grab().toImage();
    QPainter g(&image);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    g.setFont(font);
    g.setPen(QColor(0, 0, 0));
    g.drawText(150, 30, QString::number(value) + "%");
    return image;
}

// Counts pure black only, so the softened edges of letters add nothing; QRect's bottom and right
// are inside the area.
int blackPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
    }
    return n;
}

TEST(JZarnBar3, PaintsItsValueAndPercentSign) {
    JZarnBar3 bar;
    bar.setFixedSize(300, 50);
    for (const int v : {66, 0, 100}) {
        bar.setVal(v);
        EXPECT_EQ(bar.getVal(), v);
        EXPECT_EQ(bar.value(), v);
        const QImage shown = bar.grab().toImage();
        EXPECT_EQ(shown, expectedBar(v)) << v;
        // The area spans x 150 to 299 and y 8 to 30, the last row being the baseline.
        EXPECT_GT(blackPixels(shown, QRect(150, 8, 150, 23)), 40) << v;  // the text, above its baseline
        EXPECT_EQ(blackPixels(shown, QRect(0, 0, 148, 50)), 0) << v;    // and nothing left of it
    }
    // One percent more has to change the picture, or the comparisons above would prove little.
    EXPECT_NE(expectedBar(66), expectedBar(67));
}

TEST(BarJobReport, HandsChangesToTheGuiThreadInOrder) {
    auto* tab = new QWidget();
    auto* bar = new JZarnBar3();
    bar->setParent(tab);
    std::vector<std::string> idleSaw;
    auto report = std::make_shared<BarJobReport>(tab, bar, [&] {
        // Records what the bar shows at the moment it runs, which tells whether the earlier
        // changes came first.
        idleSaw.push_back(std::to_string(bar->getVal()) + " " + bar->toolTip().toStdString() +
                          (QThread::currentThread() == qApp->thread() ? " gui" : " worker"));
    });
    std::thread worker([&] {
        report->speed("Real-time decoding speed: Inx");
        for (const int v : {0, 33, 33, 66}) report->progress(v);
        report->speed("Average decoding speed: 21.40x");
        report->finished();
    });
    // All changes are queued by now and none has run, as this thread has not been back in its
    // event loop.
    worker.join();
    EXPECT_EQ(bar->getVal(), 0);  // nothing is touched off the GUI thread
    EXPECT_TRUE(bar->toolTip().isEmpty());
    QTest::qWait(1);
    EXPECT_EQ(idleSaw, std::vector<std::string>{"66 Average decoding speed: 21.40x gui"});
    EXPECT_EQ(bar->getVal(), 66);

    // Takes the bar along as its child, so an idle call after this would read a deleted bar.
    delete tab;  // a change that arrives for a tab that has gone is dropped
    std::thread late([&] {
        report->progress(90);
        report->finished();
    });
    late.join();
    QTest::qWait(1);
    EXPECT_EQ(idleSaw.size(), 1u);
}
