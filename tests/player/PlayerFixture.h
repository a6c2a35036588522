#pragma once
// A main window for the player tests, .zarnv2 fixtures with their decoded
// PCM, and a sound output that ALSA writes to a file: the test's HOME holds
// an .asoundrc that sends the default device to OUT.

#include "app/ZarnV2.h"
#include "codec/CodecTestSupport.h"
#include "codec/FFrameDecoder.h"
#include "codec/ZarnHeader.h"
#include "platform/FileStreams.h"
#include "player/Playlist.h"
#include "player/PlayThread.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "support/TempDir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace zarnv2::test {

// Runs the event loop until `done` holds or `ms` pass; returns `done()`. The
// default leaves room for the sanitizer builds on a loaded machine.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; waited < ms && !done(); waited += 5) QTest::qWait(5);
    return done();
}

// The PCM the frame decoder makes of each frame of a file, frame by frame.
inline std::vector<std::vector<uint8_t>> decodedFrames(const std::string& path) {
    FileInputStream in(path);
    const ZarnHeader h(in);
    Tails tails{};
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < h.getFrameNumber(); ++n) {
        ByteArrayOutputStream pcm;
        FFrameDecoder(n, tails, h.getBitrate(), in, pcm);
        frames.push_back(pcm.toByteArray());
    }
    return frames;
}

// A .zarnv2 file of `frames` frames of a chord (seed apart), at `bitrate`.
inline void writeZarnFile(const std::string& path, int frames, int bitrate, unsigned seed) {
    const SampleBlock s = chord(944 * frames + 80, seed);
    std::vector<uint8_t> bytes = zarnHeaderBytes(frames, bitrate);
    for (int n = 0; n < frames; ++n) {
        const std::vector<uint8_t> f = encodeFrame(s, n, bitrate);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    writeBytes(path, bytes);
}

inline std::vector<uint8_t> concat(const std::vector<std::vector<uint8_t>>& parts, size_t from = 0,
                                   size_t to = SIZE_MAX) {
    std::vector<uint8_t> out;
    for (size_t i = from; i < std::min(to, parts.size()); ++i) out.insert(out.end(), parts[i].begin(), parts[i].end());
    return out;
}

// Where `part` first occurs in `whole`, or -1.
inline long find(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& part, size_t from = 0) {
    if (from > whole.size()) return -1;
    const auto it = std::search(whole.begin() + static_cast<long>(from), whole.end(), part.begin(), part.end());
    return it == whole.end() ? -1 : it - whole.begin();
}

// Every test has a HOME of its own: each gets an .asoundrc that sends ALSA's
// default device to the same OUT file of the process (ALSA may keep the
// configuration it read first, so the target must not move between tests).
class FileSoundOutput {
public:
    static const std::string& out() {
        static TempDir dir;
        static const std::string path = dir.file("OUT");
        return path;
    }
    // Before the test's first line opens.
    static void install() {
        const std::string rc = std::string(std::getenv("HOME")) + "/.asoundrc";
        // Each line opens the file anew; a pipe that appends keeps what the lines before played.
        std::ofstream(rc) << "pcm.!default { type file slave.pcm \"null\" file \"|cat >> '" << out()
                          << "'\" format \"raw\" }\n";
    }
    static void clear() { std::ofstream(out(), std::ios::trunc); }
    // What was played; the pipe may still be writing, so wait until it holds `atLeast` bytes.
    static std::vector<uint8_t> played(size_t atLeast = 0) {
        waitUntil([atLeast] { return readBytes(out()).size() >= atLeast; }, 3000);
        QTest::qWait(50);
        return readBytes(out());
    }
};

class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        FileSoundOutput::install();
        w = new ZarnV2();  // lives as long as the process, as main windows do
        player = w->player;
        pl = w->pl;
    }
    void TearDown() override {
        player->t->stop(0);
        waitUntil([this] { return !player->t->isAlive(); }, 10000);
    }

    // Puts the files in the playlist as the settings reader does.
    void load(const std::vector<std::string>& paths) {
        for (const std::string& p : paths) pl->v.add(ZarnFile(File(p)));
        pl->repaintScroll();
        player->play->setEnabled(true);
        player->last->setEnabled(true);
        player->next->setEnabled(true);
    }
    bool waitStopped(int ms = 20000) {
        const bool ended = waitUntil([this] { return player->t->stopped && !player->t->isAlive(); }, ms);
        QTest::qWait(20);  // the widget changes it handed to the GUI thread
        return ended;
    }

    TempDir dir;
    ZarnV2* w = nullptr;
    ZarnV2Player* player = nullptr;
    Playlist* pl = nullptr;
};

}  // namespace zarnv2::test
