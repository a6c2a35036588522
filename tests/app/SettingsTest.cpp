#include "app/IniReader.h"
#include "app/IniWriter.h"
#include "app/ZarnV2.h"
#include "app/ZarnV2Decoder.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "support/AnsweringFileChooser.h"
#include "support/Bytes.h"
#include "support/ChildProcess.h"
#include "support/OpenViewers.h"
#include "support/TempDir.h"
#include "ui/ThrowableViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

const char* const kIni = "ZarnV2.ini";

void writeIni(const std::string& text) { writeBytes(kIni, std::vector<uint8_t>(text.begin(), text.end())); }

std::string iniText() {
    const std::vector<uint8_t> b = readBytes(kIni);
    return std::string(b.begin(), b.end());
}

// Windows live as long as the process, as in the program: their autosave
// threads keep a pointer to them.
ZarnV2* newWindow() {
    auto* w = new ZarnV2();
    w->hide();
    return w;
}

// A window built over the current settings file, after its autosave's first
// save (which comes at once, then not for a minute), so that the test's own
// writes of the file are not overtaken by it. The file is gone afterwards.
ZarnV2* settledWindow() {
    ZarnV2* w = newWindow();
    std::filesystem::remove(kIni);
    for (int i = 0; i < 200 && !std::filesystem::exists(kIni); ++i) QTest::qWait(5);
    std::filesystem::remove(kIni);
    return w;
}

// The failure of building a window over the current settings file, as "Type: message".
std::string buildFailure() {
    try {
        settledWindow();
    } catch (const Throwable& t) {
        return std::string(t.typeName()) + ": " + t.getMessage().value_or("null");
    }
    return "built";
}

// Bytes this process has read from files so far.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// Answers every message box while it lives, as a user pressing OK, and keeps their texts.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                box->accept();
            }
        });
        timer_.start(10);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

}  // namespace

TEST(IniSettings, WithoutAFileTheDefaultsAreSavedAtOnce) {
    std::filesystem::remove(kIni);
    ZarnV2* w = newWindow();
    for (int i = 0; i < 500 && !std::filesystem::exists(kIni); ++i) QTest::qWait(5);
    EXPECT_EQ(iniText(), "DefaultDirectory=null\nBitrate1=128\nBitrate2=128\nRepeatMode=0\nCurrentIndex=0\nPlaylist=\n");
    EXPECT_EQ(w->getRoot(), std::nullopt);
}

TEST(IniSettings, SavesAndReadsBackEverySetting) {
    ZarnV2* w = settledWindow();
    w->setRoot("/music/");
    w->encoder1->cob->setCurrentIndex(0);
    w->encoder2->cob->setCurrentIndex(8);
    w->pl->repeat->setState(RepeatMode::List);
    w->player->currentIndex = -2;
    w->pl->v.add(ZarnFile(File("/music/a.zarnv2")));
    w->pl->v.add(ZarnFile(File("/music/b c.zarnv2")));
    IniWriter(w).save();
    EXPECT_EQ(iniText(),
              "DefaultDirectory=/music/\nBitrate1=64\nBitrate2=512\nRepeatMode=1\nCurrentIndex=-2\n"
              "Playlist=/music/a.zarnv2;/music/b c.zarnv2;\n");

    const ZarnV2* r = newWindow();
    EXPECT_EQ(r->getRoot(), "/music/");
    EXPECT_EQ(r->encoder1->cob->currentIndex(), 0);
    EXPECT_EQ(r->encoder2->cob->currentIndex(), 8);
    EXPECT_EQ(r->pl->repeat->getState(), RepeatMode::List);
    EXPECT_EQ(r->player->currentIndex.load(), -2);
    ASSERT_EQ(r->pl->v.size(), 2);
    EXPECT_EQ(r->pl->v.get(1).getPath(), "/music/b c.zarnv2");
    EXPECT_EQ(r->player->l->text(), "2 files loaded");
    EXPECT_TRUE(r->player->play->isEnabled());
    EXPECT_TRUE(r->player->last->isEnabled());
    EXPECT_TRUE(r->player->next->isEnabled());
}

TEST(IniSettings, ReadingRules) {
    const auto lines = [](const std::string& bitrate1, const std::string& playlist) {
        return "DefaultDirectory=\r\n" + bitrate1 + "\r\nBitrate2=384\rRepeatMode=2\nCurrentIndex=7\n" + playlist + "\n";
    };
    writeIni(lines("Bitrate1=1064", "Playlist=x"));
    {
        const ZarnV2* w = settledWindow();
        EXPECT_EQ(w->getRoot(), "");  // an empty value, not an absent one
        EXPECT_EQ(w->encoder1->cob->currentIndex(), 0);  // the line ends with 64
        EXPECT_EQ(w->encoder2->cob->currentIndex(), 7);
        EXPECT_EQ(w->pl->repeat->getState(), RepeatMode::Entry);
        EXPECT_EQ(w->player->currentIndex.load(), 7);  // not checked against the playlist
        EXPECT_EQ(w->pl->v.size(), 0);
        EXPECT_EQ(w->player->l->text(), "No file loaded...");
        EXPECT_TRUE(w->player->play->isEnabled());  // the line was longer than "Playlist="
    }
    writeIni(lines("Bitrate1=100", "Playlist="));
    {
        const ZarnV2* w = settledWindow();
        EXPECT_EQ(w->encoder1->cob->currentIndex(), 2);  // no number matches: the selection stays
        EXPECT_EQ(w->pl->v.size(), 0);
    }
    writeIni(lines("Bitrate1=128", "Playlist=;/a.zarnv2;;"));
    {
        const ZarnV2* w = settledWindow();
        ASSERT_EQ(w->pl->v.size(), 2);  // an empty path, then /a.zarnv2; the final ";" is dropped
        EXPECT_EQ(w->pl->v.get(0).getPath(), "");
        EXPECT_EQ(w->pl->v.get(1).getPath(), "/a.zarnv2");
    }
}

TEST(IniSettings, ReadsLinesAcrossReadBuffers) {
    // The first line's CR ends one 64 KB read, its LF starts the next.
    const std::string root = "/" + std::string(65535 - 18, 'd') + "/";
    writeIni("DefaultDirectory=" + root + "\r\nBitrate1=512\r\nBitrate2=64\nRepeatMode=0\nCurrentIndex=0\nPlaylist=\n");
    const ZarnV2* w = settledWindow();
    EXPECT_EQ(w->getRoot(), root);
    EXPECT_EQ(w->encoder1->cob->currentIndex(), 8);
    EXPECT_EQ(w->encoder2->cob->currentIndex(), 0);
}

TEST(IniSettings, ALongPlaylistIsReadWhole) {
    std::string playlist = "Playlist=";
    for (int i = 0; i < 100000; ++i) playlist += i % 1000 == 0 ? ";" : "/music/track " + std::to_string(i) + ".zarnv2;";
    writeIni("DefaultDirectory=null\nBitrate1=64\nBitrate2=64\nRepeatMode=0\nCurrentIndex=0\n" + playlist + "x\n");
    const ZarnV2* w = settledWindow();
    ASSERT_EQ(w->pl->v.size(), 100000);  // the final rest "x" is dropped
    EXPECT_EQ(w->pl->v.get(0).getPath(), "");
    EXPECT_EQ(w->pl->v.get(1).getPath(), "/music/track 1.zarnv2");
    EXPECT_EQ(w->pl->v.get(99999).getPath(), "/music/track 99999.zarnv2");
    EXPECT_EQ(w->player->l->text(), "100000 files loaded");
}

TEST(IniSettings, NothingAfterTheSixthLineIsRead) {
    writeIni("DefaultDirectory=null\nBitrate1=64\nBitrate2=64\nRepeatMode=0\nCurrentIndex=0\nPlaylist=/a.zarnv2;\n");
    constexpr uintmax_t junk = 64u << 20;
    std::filesystem::resize_file(kIni, std::filesystem::file_size(kIni) + junk);  // sparse: no disk used
    const long long before = bytesRead();
    const ZarnV2* w = settledWindow();
    EXPECT_LT(bytesRead() - before, static_cast<long long>(junk / 8));
    ASSERT_EQ(w->pl->v.size(), 1);
    EXPECT_EQ(w->pl->v.get(0).getPath(), "/a.zarnv2");
}

TEST(IniSettings, DamagedFilesFailTheBuild) {
    const std::string good = "DefaultDirectory=null\nBitrate1=64\nBitrate2=64\nRepeatMode=0\nCurrentIndex=0\n";
    writeIni(good + "Playlist=/a.zarnv2\n");
    EXPECT_EQ(buildFailure().rfind("IndexOutOfBoundsException", 0), 0u) << buildFailure();
    writeIni(good);
    EXPECT_EQ(buildFailure(), "IOException: ZarnV2.ini ends before line 6");
    writeIni("DefaultDirectory=null\nBitrate1=64\nBitrate2=64\nRepeatMode=one\nCurrentIndex=0\nPlaylist=\n");
    EXPECT_EQ(buildFailure(), "NumberFormatException: For input string: \"one\"");
    writeIni("");
    EXPECT_EQ(buildFailure(), "IOException: ZarnV2.ini ends before line 1");
    writeIni(good + "Playlist=" + std::string(5000, 'p') + "\n");  // the message shows the start of the rest
    EXPECT_EQ(buildFailure(), "IndexOutOfBoundsException: No \";\" after the playlist entry \"" + std::string(100, 'p') + "...\"");
}

// A path with a line break would split its line of the file, and the next start
// would fail on it: it is refused where it is chosen, and the file keeps the rest.
TEST(IniSettings, PathsWithALineBreakAreRefusedWhereChosen) {
    ZarnV2* w = settledWindow();
    w->setRoot("/music/");
    ScopedFileChooser chooser;
    MessageBoxAnswerer boxes;

    chooser->answers.push_back({File("/music/a.zarnv2"), File("/music/b\nc.zarnv2"), File("/music/new\r\nfolder/d.zarnv2")});
    QTest::mouseClick(w->pl->add_, Qt::LeftButton);
    ASSERT_EQ(w->pl->v.size(), 1);
    EXPECT_EQ(w->pl->v.get(0).getPath(), "/music/a.zarnv2");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "Open a ZarnV2 File | Not added, as the settings file \"ZarnV2.ini\" cannot keep a path that holds a line "
              "break:\n\n/music/b\u21b5c.zarnv2\n/music/new\u21b5folder/d.zarnv2");

    // The tabs keep the chosen file's folder: a folder with a line break is refused...
    chooser.answer("/music/new\nfolder/song.wav");
    QTest::mouseClick(w->encoder1->open, Qt::LeftButton);
    chooser.answer("/music/new\nfolder/song.zarnv2");
    QTest::mouseClick(w->decoder->open, Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[1],
              "Open an Audio File | Not opened, as the settings file \"ZarnV2.ini\" cannot keep a folder whose path holds a "
              "line break:\n\n/music/new\u21b5folder/song.wav");
    EXPECT_EQ(w->getRoot(), "/music/");
    EXPECT_FALSE(w->encoder1->encode->isEnabled());
    EXPECT_FALSE(w->decoder->decode->isEnabled());
    // ...a name with one in a plain folder is not (the file itself is not kept).
    chooser.answer("/music/odd\nname.wav");
    QTest::mouseClick(w->encoder1->open, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 3u);
    EXPECT_TRUE(w->encoder1->encode->isEnabled());

    IniWriter(w).save();
    EXPECT_EQ(iniText(), "DefaultDirectory=/music/\nBitrate1=128\nBitrate2=128\nRepeatMode=0\nCurrentIndex=0\n"
                         "Playlist=/music/a.zarnv2;\n");
    const ZarnV2* next = newWindow();  // the next start reads it back
    EXPECT_EQ(next->pl->v.size(), 1);
}

TEST(IniSettings, ADirectoryInThePlaceOfTheFileFailsReadAndSave) {
    ZarnV2* w = settledWindow();
    std::filesystem::create_directory(kIni);
    EXPECT_EQ(buildFailure().rfind("FileNotFoundException", 0), 0u);
    EXPECT_THROW(IniWriter(w).save(), IOException);
    EXPECT_TRUE(std::filesystem::is_directory(kIni));
    std::filesystem::remove(kIni);
}

TEST(IniSettings, EntryShowsEachFailedWindowAndGoesOn) {
    writeIni("DefaultDirectory=null\n");
    std::vector<std::string> shown;
    QTimer answer;  // answers each error dialog as a user would
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        for (ThrowableViewer* v : openViewers()) {
            // An earlier test's window may autosave while a test has put a
            // folder in the file's place: that dialog is not of these windows.
            if (v->windowTitle() != "FileNotFoundException") shown.push_back(v->windowTitle().toStdString());
            QTest::mouseClick(v->b, Qt::LeftButton);
        }
    });
    answer.start(20);
    EXPECT_EQ(ZarnV2::main({"2"}), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"IOException", "IOException"}));
}

// As an ordinary user (root would write the file anyway): the autosave's first
// save fails on the read-only file, shows why, and leaves it as it was.
TEST(IniSettingsDeathTest, AReadOnlyFileFailsTheSaveAndStaysUntouched) {
    const std::string text = "DefaultDirectory=/m/\nBitrate1=64\nBitrate2=64\nRepeatMode=0\nCurrentIndex=0\nPlaylist=\n";
    EXPECT_EXIT(
        {
            TempDir dir;
            giveToOrdinaryUser(dir.path());
            if (!becomeOrdinaryUser()) std::_Exit(2);
            std::filesystem::current_path(dir.path());
            writeIni(text);
            std::filesystem::permissions(kIni, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
            new ZarnV2();
            for (int i = 0; i < 500 && openViewers().empty(); ++i) QTest::qWait(10);
            for (ThrowableViewer* v : openViewers()) {
                const QString shown = v->ta->toPlainText();
                std::fprintf(stderr, "shown: %s\n", shown.left(shown.indexOf('\n')).toStdString().c_str());
            }
            std::fprintf(stderr, "file %s\n", iniText() == text ? "unchanged" : "changed");
            std::filesystem::current_path("/");
            std::filesystem::remove_all(dir.path());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "shown: FileNotFoundException ZarnV2.ini \\(Permission denied\\)\nfile unchanged");
}

TEST(IniSettingsDeathTest, ClosingSavesTheWindowsState) {
    std::filesystem::remove(kIni);
    EXPECT_EXIT(
        {
            auto* w = new ZarnV2();
            w->encoder2->cob->setCurrentIndex(4);
            w->close();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(iniText().find("\nBitrate2=192\n"), std::string::npos) << iniText();
}
