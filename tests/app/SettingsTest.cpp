#include "app/IniReader.h"
#include "app/IniWriter.h"
#include "app/ThrowableViewer.h"
#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "support/Bytes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnv2;
using zarnv2::test::readBytes;
using zarnv2::test::writeBytes;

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
    w->pl->repeat->setState(1);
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
    EXPECT_EQ(r->pl->repeat->getState(), 1);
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
        EXPECT_EQ(w->pl->repeat->getState(), 2);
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
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* v = qobject_cast<ThrowableViewer*>(top);
            if (v != nullptr && v->isVisible()) {
                shown.push_back(v->windowTitle().toStdString());
                QTest::mouseClick(v->b, Qt::LeftButton);
            }
        }
    });
    answer.start(20);
    EXPECT_EQ(ZarnV2::main({"2"}), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"IOException", "IOException"}));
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
