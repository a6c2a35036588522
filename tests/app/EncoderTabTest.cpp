#include "app/ZarnV2Encoder.h"

#include "app/ZarnV2.h"
#include "app/ZarnV2Decoder.h"
#include "input/Fixtures.h"
#include "jobs/DecodeThread.h"
#include "jobs/EncodeThread.h"
#include "jobs/InputCheck.h"
#include "support/AnsweringFileChooser.h"
#include "support/ExpectedEncoding.h"
#include "support/OpenViewers.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"
#include "support/WavFixture.h"
#include "ui/ThrowableViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Half an hour of silence, stored as a hole in the file: a job long enough to
// be cancelled on the way.
constexpr int64_t LONG_SILENCE = int64_t{44100} * 1800;

std::string text(const QLabel* l) { return l->text().toStdString(); }

// Gives each test its own temporary directory, file chooser and window. TearDown runs before the
// members are destroyed, so both encoders' threads have ended by the time the directory object
// goes away.
class EncoderTab : public ::testing::Test {
protected:
    void TearDown() override {
        for (ZarnV2Encoder* tab : {window->encoder1, window->encoder2}) {
            // et is null in a tab that has not started an encode. Stopping comes before joining,
            // since a join alone would sit through the rest of a long job.
            if (tab->et) {
                tab->et->stop(0);
                tab->et->join();
            }
        }
        // Lets the event loop handle what the joined threads may still have queued for the tabs,
        // while the window is still shown.
        QTest::qWait(1);
        window->hide();
    }

    // A stereo WAV of `frames` sample frames of a music-like signal.
    std::string wav(const std::string& name, int64_t frames) {
        writeWav(dir.file(name), 2, 44100, musicLike(frames, 2));
        return dir.file(name);
    }
    // The answer has to be in place before the click, because the click is what makes the tab ask
    // the chooser. An empty path plays the part of a cancelled dialog.
    void choose(ZarnV2Encoder* tab, const std::string& path) {
        chooser.answer(path);
        QTest::mouseClick(tab->open, Qt::LeftButton);
    }
    void choose(const std::string& path) { choose(e, path); }
    // Runs the event loop until the tab is idle, or gives false after 60 seconds. Both the button
    // text and Open are checked, so a tab that is only partly switched back does not count as
    // idle. Use it inside ASSERT_TRUE, as the checks that follow mean nothing after a timeout.
    static bool waitUntilIdle(ZarnV2Encoder* tab) {
        return QTest::qWaitFor([tab] { return tab->encode->text() == "Encode" && tab->open->isEnabled(); }, 60000);
    }
    // The Encode button has to stay enabled here, since it is the way to cancel. It needs no event
    // loop beforehand: tests call it directly after the click, so the click itself must switch the
    // tab.
    static void expectRunning(ZarnV2Encoder* tab) {
        EXPECT_FALSE(tab->open->isEnabled());
        EXPECT_FALSE(tab->cob->isEnabled());
        EXPECT_FALSE(tab->save->isEnabled());
        EXPECT_TRUE(tab->encode->isEnabled());
        EXPECT_EQ(tab->encode->text(), "Cancel");
    }
    // Describes the tab after a job has ended in any way, be it finished, cancelled or failed: the
    // file stays chosen, another encode can start at once, and the progress bar is back at 0.
    static void expectIdleWithFile(ZarnV2Encoder* tab) {
        EXPECT_TRUE(tab->open->isEnabled());
        EXPECT_TRUE(tab->cob->isEnabled());
        EXPECT_FALSE(tab->save->isEnabled());
        EXPECT_TRUE(tab->encode->isEnabled());
        EXPECT_EQ(tab->encode->text(), "Encode");
        EXPECT_EQ(tab->sb->getVal(), 0);
    }

    // Declared before the chooser and therefore destroyed after it, as members go in reverse
    // order.
    TempDir dir;
    ScopedFileChooser chooser;
    ZarnV2* window = new ZarnV2();  // lives on, as the program's windows do
    ZarnV2Encoder* e = window->encoder1;
};

}  // namespace

TEST_F(EncoderTab, BuiltState) {
    EXPECT_EQ(window->tp->tabText(1), "Encoder #1");
    EXPECT_EQ(window->tp->widget(2), window->encoder2);
    EXPECT_NE(window->encoder1, window->encoder2);
    EXPECT_EQ(text(e->l1), "No file loaded...");
    EXPECT_EQ(text(e->l2), "");
    EXPECT_FALSE(e->f1.has_value());
    EXPECT_FALSE(e->f2.has_value());
    EXPECT_EQ(e->et, nullptr);
    EXPECT_EQ(e->open->text(), "Open...");
    EXPECT_EQ(e->save->text(), "Save...");
    EXPECT_EQ(e->encode->text(), "Encode");
    EXPECT_TRUE(e->open->isEnabled());
    EXPECT_FALSE(e->save->isEnabled());
    EXPECT_FALSE(e->encode->isEnabled());
    EXPECT_FALSE(e->cob->isEnabled());

    // The ratio in each entry compares the bitrate with 16-bit stereo at 44100 Hz, which is 1411.2
    // kbps: 1411.2 / 128 is about 11, and 1411.2 / 320 is about 4.4. The order matters too, since
    // other tests pick a bitrate by its index.
    const std::vector<std::string> entries = {"64kbps (1/22)",   "96kbps (1/14.7)", "128kbps (1/11)",
                                              "160kbps (1/8.8)", "192kbps (1/7.3)", "256kbps (1/5.5)",
                                              "320kbps (1/4.4)", "384kbps (1/3.7)", "512kbps (1/2.8)"};
    ASSERT_EQ(e->cob->count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(e->cob->itemText(i).toStdString(), entries[static_cast<size_t>(i)]);
    EXPECT_EQ(e->cob->currentText(), "128kbps (1/11)");
    EXPECT_EQ(e->getSelectedBitrate().entry, std::string("128kbps (1/11)"));

    EXPECT_EQ(e->sb->getVal(), 0);
    EXPECT_FALSE(e->sb->isTextVisible());
    EXPECT_EQ(e->sb->minimum(), 0);
    EXPECT_EQ(e->sb->maximum(), 100);
    EXPECT_EQ(e->sb->orientation(), Qt::Horizontal);
    // The casts give the list one element type; without them the differing widget classes would
    // keep it from being deduced.
    for (QWidget* w : {static_cast<QWidget*>(e->sp1), static_cast<QWidget*>(e->sp2), static_cast<QWidget*>(e->sb)}) {
        EXPECT_EQ(w->size(), QSize(300, 50));
    }
    for (QPushButton* b : {e->open, e->save, e->encode}) EXPECT_EQ(b->size(), QSize(100, 50));
    EXPECT_EQ(e->cob->size(), QSize(200, 50));
    EXPECT_EQ(e->sp1->widget(), e->l1);
    EXPECT_EQ(e->sp2->widget(), e->l2);

    // The tab is brought to the front and the event loop run once, so that the layout has placed
    // the widgets before their positions are read.
    window->tp->setCurrentWidget(e);
    QTest::qWait(1);
    // Translates a widget's top left corner into the tab's coordinates. The scroll areas and
    // buttons may sit in nested containers, where their own x and y could not be compared.
    auto at = [this](QWidget* w) { return w->mapTo(e, QPoint()); };
    EXPECT_LT(at(e->sp1).x(), at(e->open).x());
    EXPECT_LT(at(e->sp1).y(), at(e->sp2).y());
    EXPECT_LT(at(e->sp2).y(), at(e->cob).y());
    EXPECT_EQ(at(e->cob).x(), 0);
    EXPECT_LT(at(e->cob).y(), at(e->sb).y());
    EXPECT_EQ(at(e->sb).y(), at(e->encode).y());
    EXPECT_LT(at(e->sb).x(), at(e->encode).x());
    // The bar is 50 pixels high, so its top plus 50 is its lower edge, which must meet the bottom
    // of the tab.
    EXPECT_EQ(at(e->sb).y() + 50, e->height());
}

TEST_F(EncoderTab, OpenShowsPathDurationAndProposal) {
    window->setRoot(std::string("/somewhere/"));
    // This is 88300 frames, a little over two seconds, and shows as 0'02. The upper-case extension
    // checks that the proposal replaces it whatever its case.
    const std::string song = wav("Song.WAV", 44100 * 2 + 100);
    choose(song);
    // Stops the test here if the chooser was not asked, since the next line indexes into the list.
    ASSERT_EQ(chooser->requests.size(), 1u);
    const FileChooser::Request& r = chooser->requests[0];
    EXPECT_EQ(r.parent, e);
    EXPECT_EQ(r.title, "Open an Audio File");
    EXPECT_EQ(r.directory, std::optional<std::string>("/somewhere/"));
    EXPECT_EQ(r.filter.getDescription(), "Audio Files");
    EXPECT_EQ(r.filter.getExtensions(), (std::vector<std::string>{"wav", "mp3"}));
    EXPECT_FALSE(r.multiSelection);

    // Choosing a file moves the window's root to that file's directory, with a trailing slash. The
    // second request further down must then start from there instead of "/somewhere/".
    EXPECT_EQ(window->getRoot(), std::optional<std::string>(dir.path() + "/"));
    EXPECT_EQ(e->f1->getPath(), song);
    EXPECT_EQ(text(e->l1), song + " (0'02)");
    EXPECT_EQ(e->f2->getPath(), dir.file("Song.zarnv2"));
    EXPECT_EQ(text(e->l2), dir.file("Song.zarnv2"));
    EXPECT_TRUE(e->open->isEnabled());
    EXPECT_TRUE(e->cob->isEnabled());
    EXPECT_TRUE(e->encode->isEnabled());
    EXPECT_FALSE(e->save->isEnabled());

    // An MP3's duration comes from its play time: here 16000 audio bytes at 128 kbps, one second.
    std::vector<uint8_t> mp3(16008, 0);
    mp3[0] = 0xFF, mp3[1] = 0xFB, mp3[2] = 0x90;
    writeBytes(dir.file("Take.Mp3"), mp3);
    choose(dir.file("Take.Mp3"));
    // 16000 bytes of 8 bits at 128000 bits per second make exactly one second.
    EXPECT_EQ(text(e->l1), dir.file("Take.Mp3") + " (0'01)");
    EXPECT_EQ(text(e->l2), dir.file("Take.zarnv2"));
    EXPECT_EQ(chooser->requests[1].directory, std::optional<std::string>(dir.path() + "/"));
}

TEST_F(EncoderTab, Mp3DurationsAreTheirRealPlayTimes) {
    // Variable bitrate at 22050 Hz, without a tag, concatenated, with a lying tag, cut off.
    for (const char* name : {"vbr_xing_22050_stereo", "vbr_xing_22050_mono", "vbr_notag_44100_stereo",
                             "abr_notag_22050_stereo", "tagcount_7fffffff_44100_stereo", "cut_44100_stereo"}) {
        // The same tab is reused without a reset, so each file must fully replace the label of the
        // one before it.
        choose(fixture(name));
        EXPECT_EQ(text(e->l1), fixture(name) + " (0'12)") << name;
        EXPECT_TRUE(e->encode->isEnabled()) << name;
    }
    choose(fixture("concat_stereo_mono_44100"));
    EXPECT_EQ(text(e->l1), fixture("concat_stereo_mono_44100") + " (0'14)");
}

TEST_F(EncoderTab, InputTheEncoderCannotTakeShowsWhatItIsAndNoEncode) {
    const struct {
        std::string path, format;
    } cases[] = {
        {fixtureFile("wav_48000_16bit_stereo.wav"), "48000 Hz, 16-bit PCM, stereo"},
        {fixtureFile("wav_44100_8bit_mono.wav"), "44100 Hz, 8-bit unsigned PCM, mono"},
        {fixtureFile("wav_44100_24bit_stereo.wav"), "44100 Hz, 24-bit PCM, stereo"},
        {fixtureFile("wav_44100_float_stereo.wav"), "44100 Hz, 32-bit floating-point, stereo"},
        {fixture("cbr_info_48000_stereo"), "48000 Hz, 16-bit PCM, stereo"},
        {fixture("vbr_xing_24000_mono"), "24000 Hz, 16-bit PCM, mono"},
    };
    for (const auto& c : cases) {
        // A file the encoder takes is opened before each refused one. Encode is then known to be
        // enabled, and finding it disabled afterwards is the work of the refused file and not left
        // over from the previous case.
        choose(fixtureFile("wav_22050_16bit_stereo.wav"));
        EXPECT_EQ(text(e->l1), fixtureFile("wav_22050_16bit_stereo.wav") + " (0'01)");
        EXPECT_TRUE(e->encode->isEnabled());
        choose(c.path);
        EXPECT_EQ(text(e->l1), c.path + " (cannot be encoded: " + c.format + ")");
        EXPECT_FALSE(e->encode->isEnabled()) << c.path;
        // Only Encode is blocked. Open must stay usable, or the user could not pick another file.
        EXPECT_TRUE(e->cob->isEnabled());
        EXPECT_TRUE(e->open->isEnabled());
    }
}

TEST_F(EncoderTab, InputChangedAfterItWasOpenedIsRefusedInTheErrorDialog) {
    const std::string song = dir.file("song.wav");
    std::filesystem::copy_file(fixtureFile("wav_44100_16bit_stereo.wav"), song);
    choose(song);
    ASSERT_TRUE(e->encode->isEnabled());
    // The tab approved the 44100 Hz content when it was opened. Swapping in 48000 Hz content under
    // the same name shows that the job checks the input again when it starts and does not rely on
    // the earlier result.
    std::filesystem::copy_file(fixtureFile("wav_48000_16bit_stereo.wav"), song,
                               std::filesystem::copy_options::overwrite_existing);
    QTest::mouseClick(e->encode, Qt::LeftButton);
    // The click returns before the job has failed, so the dialog has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([] { return openViewer() != nullptr; }, 20000));
    ThrowableViewer* viewer = openViewer();
    EXPECT_EQ(viewer->windowTitle(), "UnsupportedAudioFileException");
    const std::string message = "UnsupportedAudioFileException Cannot encode " + song +
                                ": 48000 Hz, 16-bit PCM, stereo. The encoder takes WAV or MP3 input of 16-bit PCM, "
                                "mono or stereo, at 44100 Hz or 22050 Hz.\n";
    // Only the start is compared, which leaves room for further text after the message.
    EXPECT_TRUE(viewer->ta->toPlainText().startsWith(QString::fromStdString(message)))
        << viewer->ta->toPlainText().toStdString();
    QTest::mouseClick(viewer->b, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(e));
    // The refusal must come before the output is created, so that no empty or partial file is left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("song.zarnv2")));
}

// Calls proposeOutput directly. A "wav" extension, in either case, cuts the path at its last
// ".wav"; any other path is cut at the last ".mp3" found anywhere in it, directories included, and
// without one there is no proposal. So "/d/a.wav.mp3" loses ".mp3" and becomes "/d/a.wav.zarnv2".
TEST_F(EncoderTab, ProposedOutputNames) {
    const struct {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"/Music/Song.WAV", "/Music/Song.zarnv2"},            // the kept part keeps its case
        {"/Music/Song.MP3", "/Music/Song.zarnv2"},
        {"/my.mp3.files/Take.mp3", "/my.mp3.files/Take.zarnv2"},  // the last ".mp3"
        {"/d/a.mp3.wav", "/d/a.mp3.zarnv2"},
        {"/d/a.wav.mp3", "/d/a.wav.zarnv2"},
        {"/my.mp3.files/track.ogg", "/my.zarnv2"},  // not "wav": cut at the last ".mp3" anywhere
        {"/d/track.ogg", std::nullopt},
        {"/d/track", std::nullopt},
        {"/d.wav/track.ogg", std::nullopt},  // only a "wav" extension cuts at ".wav"
    };
    for (const auto& c : cases) EXPECT_EQ(ZarnV2Encoder::proposeOutput(c.in), c.out) << c.in;
}

TEST_F(EncoderTab, NameWithoutProposalKeepsEncodeDisabled) {
    choose(wav("good.wav", 1000));
    EXPECT_TRUE(e->encode->isEnabled());
    const std::string ogg = dir.file("track.ogg");
    // track.ogg is never written, and the tab still takes the path and shows a zero duration. What
    // keeps Encode disabled is the absence of an output name.
    choose(ogg);
    EXPECT_EQ(e->f1->getPath(), ogg);
    EXPECT_EQ(text(e->l1), ogg + " (0'00)");
    EXPECT_FALSE(e->f2.has_value());  // not the output of the earlier file
    EXPECT_EQ(text(e->l2), "");
    EXPECT_FALSE(e->encode->isEnabled());
    EXPECT_TRUE(e->cob->isEnabled());
    // Going back to the earlier file shows that the state without a proposal is not sticky.
    choose(dir.file("good.wav"));
    EXPECT_EQ(text(e->l2), dir.file("good.zarnv2"));
    EXPECT_TRUE(e->encode->isEnabled());
}

TEST_F(EncoderTab, CancelledChooserChangesNothing) {
    // With no root set, the chooser must receive no directory at all, and cancelling must not
    // invent one.
    window->setRoot(std::nullopt);
    choose("");
    EXPECT_EQ(chooser->requests.at(0).directory, std::nullopt);
    EXPECT_EQ(window->getRoot(), std::nullopt);
    EXPECT_EQ(text(e->l1), "No file loaded...");
    EXPECT_FALSE(e->encode->isEnabled());
    EXPECT_FALSE(e->cob->isEnabled());

    const std::string song = wav("a.wav", 944);
    choose(song);
    // The root is changed after the file was chosen, so a cancel that wrongly reset it to the
    // file's directory would be noticed.
    window->setRoot(std::string("/elsewhere/"));
    choose("");
    EXPECT_EQ(window->getRoot(), std::optional<std::string>("/elsewhere/"));
    EXPECT_EQ(e->f1->getPath(), song);
    EXPECT_EQ(text(e->l1), song + " (0'00)");
    EXPECT_EQ(text(e->l2), dir.file("a.zarnv2"));
    EXPECT_TRUE(e->encode->isEnabled());
}

TEST_F(EncoderTab, UnreadableOrBareNamesShowZeroDuration) {
    // A hundred 'x' bytes are no WAV at all. Unlike a readable file of an unsuitable format, this
    // leaves Encode enabled, and the problem is left for the job to report.
    writeBytes(dir.file("bad.wav"), std::vector<uint8_t>(100, 'x'));
    choose(dir.file("bad.wav"));
    EXPECT_EQ(text(e->l1), dir.file("bad.wav") + " (0'00)");
    EXPECT_TRUE(e->encode->isEnabled());

    choose("Song.wav");  // no separator in the path
    // The root becomes an empty string, which differs from the unset root seen after a cancelled
    // first chooser.
    EXPECT_EQ(window->getRoot(), std::optional<std::string>(""));
    EXPECT_EQ(text(e->l1), "Song.wav (0'00)");
    EXPECT_EQ(text(e->l2), "Song.zarnv2");
}

TEST_F(EncoderTab, FilterShowsDirectoriesWavAndMp3) {
    const ZarnV2Encoder::AudioFileFilter filter;
    EXPECT_EQ(filter.getDescription(), "Audio Files");
    EXPECT_TRUE(filter.accept(File(dir.path())));
    for (const char* name : {"a.wav", "B.WAV", "c.mp3", "d.Mp3"}) EXPECT_TRUE(filter.accept(File(dir.file(name)))) << name;
    // The name must end in a dot and the extension: "wav" and "mp3" alone fail for want of the
    // dot, and "a.wav.zarnv2" because only its last extension counts.
    for (const char* name : {"a.ogg", "wav", "a.wav.zarnv2", "mp3"}) EXPECT_FALSE(filter.accept(File(dir.file(name)))) << name;
}

TEST_F(EncoderTab, EachEntryPassesItsBitrate) {
    const int bitrates[] = {64, 96, 128, 160, 192, 256, 320, 384, 512};
    // 100 sample frames fit into a single encoded frame, which makes the output size easy to
    // predict for each bitrate.
    choose(wav("one.wav", 100));
    for (int i = 0; i < 9; ++i) {
        e->cob->setCurrentIndex(i);
        EXPECT_EQ(e->getSelectedBitrate().kbps, bitrates[i]);
        EXPECT_EQ(e->getSelectedBitrate().entry, e->cob->currentText().toStdString());
        QTest::mouseClick(e->encode, Qt::LeftButton);
        // The output is read only once the job is over, and the next round writes to the same
        // path.
        ASSERT_TRUE(waitUntilIdle(e));
        const std::vector<uint8_t> bytes = readBytes(dir.file("one.zarnv2"));
        // The file is 8 bytes of header followed by the frames. The header holds the frame count
        // at offset 0 and the bitrate in kbps at offset 4.
        ASSERT_EQ(bytes.size(), 8u + ZarnV2::nbOctets(bitrates[i]));
        EXPECT_EQ(be32(bytes, 0), 1);
        EXPECT_EQ(be32(bytes, 4), bitrates[i]);
    }
}

TEST_F(EncoderTab, RunningAndCancelledStates) {
    writeSilentWav(dir.file("long.wav"), 2, LONG_SILENCE);
    choose(dir.file("long.wav"));
    QTest::mouseClick(e->encode, Qt::LeftButton);
    expectRunning(e);
    // Waiting for progress proves that frames are really being encoded, so the cancel below lands
    // in the middle of the job and not before its start.
    ASSERT_TRUE(QTest::qWaitFor([this] { return e->sb->getVal() >= 1; }, 60000));
    expectRunning(e);
    EXPECT_TRUE(e->sb->toolTip().startsWith("Real-time encoding speed: ")) << e->sb->toolTip().toStdString();
    QTest::mouseClick(e->encode, Qt::LeftButton);  // "Cancel"
    ASSERT_TRUE(waitUntilIdle(e));
    expectIdleWithFile(e);
    EXPECT_TRUE(e->sb->toolTip().startsWith("Average encoding speed: ")) << e->sb->toolTip().toStdString();
    const std::vector<uint8_t> bytes = readBytes(dir.file("long.zarnv2"));
    const int held = be32(bytes, 0);
    // A cancelled encode leaves a usable file: the count in the header is that of the frames
    // actually written, not the roughly 84,000 that the whole input would give (79,380,000 / 944).
    EXPECT_GT(held, 21);
    EXPECT_LT(held, ZarnV2::frameCount(LONG_SILENCE));
    // At the preselected 128 kbps a frame takes 351 bytes. Any other size would mean a frame cut
    // in half or a header that disagrees with the data.
    EXPECT_EQ(bytes.size(), 8 + static_cast<size_t>(held) * 351);
    // The tab keeps its finished thread in et, so its counter can still be read after the job.
    EXPECT_EQ(held, e->et->getFramesEncoded());
}

TEST_F(EncoderTab, FileOf21FramesCannotBeCancelled) {
    // Each frame covers 944 sample frames, and a whole multiple yields one frame more: 944 * 20
    // gives 21.
    choose(wav("short.wav", 944 * 20));  // 21 frames
    QTest::mouseClick(e->encode, Qt::LeftButton);
    QTest::mouseClick(e->encode, Qt::LeftButton);  // "Cancel", seen with 20 frames done at the most
    ASSERT_TRUE(waitUntilIdle(e));
    expectIdleWithFile(e);
    const std::vector<uint8_t> bytes = readBytes(dir.file("short.zarnv2"));
    EXPECT_EQ(be32(bytes, 0), 21);
    // 8 + 21 * 351 = 7379 bytes, the complete file in spite of the cancel.
    EXPECT_EQ(bytes.size(), 8u + 21 * 351);
}

TEST_F(EncoderTab, FailureIsShownInTheErrorDialogThenIdle) {
    writeBytes(dir.file("noise.mp3"), std::vector<uint8_t>(5000, 'x'));
    choose(dir.file("noise.mp3"));
    QTest::mouseClick(e->encode, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return openViewer() != nullptr; }, 20000));
    ThrowableViewer* viewer = openViewer();
    EXPECT_EQ(viewer->windowTitle(), "UnsupportedAudioFileException");
    EXPECT_TRUE(viewer->ta->toPlainText().startsWith(
        "UnsupportedAudioFileException Sync word of MP3 header or ID3 tag not found\n"))
        << viewer->ta->toPlainText().toStdString();
    // Gives the event loop time in which a tab that did not wait for the dialog would have gone
    // back to idle.
    QTest::qWait(50);
    expectRunning(e);  // the job waits for the dialog
    QTest::mouseClick(viewer->b, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(e));
    expectIdleWithFile(e);
    EXPECT_FALSE(std::filesystem::exists(dir.file("noise.zarnv2")));
}

TEST_F(EncoderTab, BothEncodersAndTheDecoderRunAtOnce) {
    ZarnV2Encoder* e1 = window->encoder1;
    ZarnV2Encoder* e2 = window->encoder2;
    ZarnV2Decoder* d = window->decoder;
    writeSilentWav(dir.file("long.wav"), 2, LONG_SILENCE);
    const std::string song = wav("song.wav", 944 * 600);
    // What the second encode and the decode give when each runs alone.
    const auto alone = std::make_shared<RecordingJobReport>();
    // Both reference encodes are joined before the tabs start, so they truly run alone. The
    // bitrate of 320 has to match the entry chosen for e2 below, or the final byte comparison
    // fails.
    EncodeThread::launch(alone, File(song), File(dir.file("alone.zarnv2")), 320)->join();
    EncodeThread::launch(alone, File(song), File(dir.file("input.zarnv2")), 192)->join();

    choose(e1, dir.file("long.wav"));
    choose(e2, song);
    e2->cob->setCurrentIndex(6);  // 320 kbps
    // The decoder tab asks the same chooser, so its answer is queued in the same way.
    chooser.answer(dir.file("input.zarnv2"));
    QTest::mouseClick(d->open, Qt::LeftButton);

    QTest::mouseClick(e1->encode, Qt::LeftButton);
    QTest::mouseClick(e2->encode, Qt::LeftButton);
    QTest::mouseClick(d->decode, Qt::LeftButton);
    expectRunning(e1);
    expectRunning(e2);
    EXPECT_EQ(d->decode->text(), "Cancel");
    // One living thread is enough, because the short jobs may already be done by now.
    EXPECT_TRUE(e1->et->isAlive() || e2->et->isAlive() || d->dt->isAlive());

    ASSERT_TRUE(QTest::qWaitFor([e1] { return e1->sb->getVal() >= 1; }, 60000));
    QTest::mouseClick(e1->encode, Qt::LeftButton);  // cancels the first encoder only
    ASSERT_TRUE(waitUntilIdle(e1));
    // e2 was not cancelled and has to run to its end, which shows that the cancel of e1 did not
    // reach it.
    ASSERT_TRUE(waitUntilIdle(e2));
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->decode->text() == "Decode"; }, 60000));
    expectIdleWithFile(e1);
    expectIdleWithFile(e2);
    EXPECT_EQ(d->sb->getVal(), 0);
    EXPECT_TRUE(e2->sb->toolTip().startsWith("Average encoding speed: "));
    EXPECT_TRUE(d->sb->toolTip().startsWith("Average decoding speed: "));

    const std::vector<uint8_t> cancelled = readBytes(dir.file("long.zarnv2"));
    EXPECT_LT(be32(cancelled, 0), ZarnV2::frameCount(LONG_SILENCE));
    EXPECT_EQ(cancelled.size(), 8 + static_cast<size_t>(be32(cancelled, 0)) * 351);
    // Identical bytes show that the jobs running alongside did not disturb this encode through
    // shared state.
    EXPECT_TRUE(readBytes(dir.file("song.zarnv2")) == readBytes(dir.file("alone.zarnv2")));
    // The input has 944 * 600 sample frames and encodes to 601 frames. Each decodes to 944 samples
    // of 2 channels and 2 bytes, or 3776 bytes, so with the 46-byte header the file has 2,269,422
    // bytes.
    EXPECT_EQ(readBytes(dir.file("input.decoded.wav")).size(), 46u + 601 * 3776);
}

// While an encode runs, no other job of the program may write its output or
// its input, nor read its output: each such start is refused in the error
// dialog and touches nothing, and the running job goes on unharmed. Once it
// has ended, its files are free again.
TEST_F(EncoderTab, NoSecondJobOnAFileThatARunningJobUses) {
    ZarnV2Encoder* e1 = window->encoder1;
    ZarnV2Encoder* e2 = window->encoder2;
    ZarnV2Decoder* d = window->decoder;
    // Four hours of silence (a hole in the file): the encode runs for seconds.
    const std::string input = dir.file("song.decoded.wav");
    writeSilentWav(input, 2, int64_t{44100} * 3600 * 4);
    const std::string output = dir.file("song.decoded.zarnv2");
    EncodeThread::launch(std::make_shared<RecordingJobReport>(), File(wav("song.wav", 944 * 30)),
                         File(dir.file("song.zarnv2")), 128)
        ->join();  // a file for the decoder whose proposal is the encode's input
    choose(e1, input);
    QTest::mouseClick(e1->encode, Qt::LeftButton);
    expectRunning(e1);

    // One attempt to start a second job, with the check that its tab has recovered and the message
    // expected. The lambdas refer to the test's local variables and must not outlive it.
    struct Case {
        std::function<void()> start;  // chooses the file and presses the tab's button
        std::function<bool()> idle;
        std::string refusal;
    };
    const Case cases[] = {
        {[&] {  // the other encoder on the same input proposes the same output
             choose(e2, input);
             QTest::mouseClick(e2->encode, Qt::LeftButton);
         },
         [&] { return e2->encode->text() == "Encode" && e2->open->isEnabled(); },
         output + " is being written by another job"},
        {[&] {  // the decoder's output is the encode's input
             chooser.answer(dir.file("song.zarnv2"));
             QTest::mouseClick(d->open, Qt::LeftButton);
             // A failure here only leaves the lambda, so Decode is not pressed, and the wait for
             // the dialog in the loop then ends the test.
             ASSERT_EQ(d->f2->getPath(), input);
             QTest::mouseClick(d->decode, Qt::LeftButton);
         },
         [&] { return d->decode->text() == "Decode" && d->open->isEnabled(); },
         input + " is being read by another job"},
        {[&] {  // the decoder's input is the encode's output
             chooser.answer(output);
             QTest::mouseClick(d->open, Qt::LeftButton);
             QTest::mouseClick(d->decode, Qt::LeftButton);
         },
         [&] { return d->decode->text() == "Decode" && d->open->isEnabled(); },
         output + " is being written by another job"},
    };
    for (const Case& c : cases) {
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([] { return openViewer() != nullptr; }, 20000)) << c.refusal;
        ThrowableViewer* viewer = openViewer();
        EXPECT_EQ(viewer->windowTitle(), "IOException");
        EXPECT_TRUE(viewer->ta->toPlainText().startsWith(QString::fromStdString("IOException " + c.refusal + "\n")))
            << viewer->ta->toPlainText().toStdString();
        // The refused tab returns to idle only after its dialog is closed. It must be idle before
        // the next case, since two of the cases use the same decoder.
        QTest::mouseClick(viewer->b, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(c.idle, 20000)) << c.refusal;
        expectRunning(e1);
        // If the first encode had ended, its files would be free and the remaining cases would no
        // longer test a conflict, so the test stops here.
        ASSERT_TRUE(e1->et->isAlive()) << "the encode ended too soon for the test";
    }
    // 44 header bytes and 4 bytes per sample frame make 2,540,160,044 bytes. That is beyond a
    // 32-bit int, hence the 64-bit constant.
    EXPECT_EQ(std::filesystem::file_size(input), 44 + uint64_t{44100} * 3600 * 4 * 4);  // untouched
    // This is the output the decoder would have written in the third case, so the refusal has to
    // come before that file is created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("song.decoded.decoded.wav")));

    QTest::mouseClick(e1->encode, Qt::LeftButton);  // "Cancel"
    ASSERT_TRUE(waitUntilIdle(e1));
    const std::vector<uint8_t> bytes = readBytes(output);  // the first encode's frames alone
    EXPECT_GT(be32(bytes, 0), 21);
    // The frame size is taken from the bitrate in the file's own header. Bytes added by a refused
    // job would break the match between size and frame count.
    EXPECT_EQ(bytes.size(), 8 + static_cast<size_t>(be32(bytes, 0)) * ZarnV2::nbOctets(be32(bytes, 4)));

    // Ended: the other encoder may now write that output.
    QTest::mouseClick(e2->encode, Qt::LeftButton);
    expectRunning(e2);
    // Progress shows that the job got past the point where it was refused before, which makes the
    // check for a missing dialog meaningful.
    ASSERT_TRUE(QTest::qWaitFor([e2] { return e2->sb->getVal() >= 1; }, 60000));
    EXPECT_EQ(openViewer(), nullptr);
    QTest::mouseClick(e2->encode, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(e2));
}
