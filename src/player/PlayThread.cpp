#include "player/PlayThread.h"

#include "app/ThrowableViewer.h"
#include "app/ZarnV2.h"
#include "codec/FFrameDecoder.h"
#include "codec/ZarnFile.h"
#include "codec/ZarnHeader.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"
#include "platform/PortAudioOutputLine.h"
#include "player/GuiThread.h"
#include "player/JZarnBar.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <QLabel>

namespace zarnv2 {

std::shared_ptr<PlayThread> PlayThread::create(ZarnV2* parent, bool stopped) {
    auto t = std::make_shared<PlayThread>(parent, stopped);
    if (!stopped) t->start();
    return t;
}

PlayThread::PlayThread(ZarnV2* parent, bool stopped) : parent(parent), stopped(stopped) {}

PlayThread::~PlayThread() = default;

void PlayThread::setFrame(int frame) {
    std::lock_guard<std::mutex> lock(seekLock_);
    seek_ = {frame, true};
}

std::optional<int> PlayThread::takeSeek() {
    std::lock_guard<std::mutex> lock(seekLock_);
    if (!seek_.rePos) return std::nullopt;
    seek_.rePos = false;
    return seek_.n;
}

void PlayThread::run() {
    setPriority(MAX_PRIORITY);
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    try {
        do {
            while (player->currentIndex < pl->v.size() && !stopped) playEntry();
            if (player->currentIndex == pl->v.size() && pl->repeat->getState() == 1 && !stopped) {
                player->currentIndex = 0;
            } else {
                player->currentIndex -= 1;
            }
            // An empty list would repeat at once for ever: nothing can play, so end.
            if (pl->v.isEmpty()) break;
        } while (pl->repeat->getState() == 1 && !stopped);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        releaseEntry();  // silence the line before the dialog waits for the user
        ThrowableViewer::display(failure);
    }
    reset();
}

void PlayThread::playEntry() {
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    const ZarnFile entry = pl->v.get(player->currentIndex);
    onGui(player, [pl] { pl->repaintScroll(); });
    onGui(player, [player, text = QString::fromStdString(entry.toString())] { player->l->setText(text); });

    fis = std::make_unique<FileInputStream>(entry);
    const ZarnHeader fh(*fis);
    const int frames = fh.getFrameNumber();
    const int b = fh.getBitrate();
    sdl = std::make_unique<PortAudioOutputLine>();
    sdl->open();
    sdl->start();
    Tails tails{};
    const int frameLength = ZarnV2Format::nbOctets(b);
    takeSeek();  // a request for the entry before starts this one at 0 all the same
    int n = 0;
    onGui(player, [player, frames] {
        player->sb->setMaximum(frames);
        player->sb->setValue(0);
    });

    bool rePos = false;
    for (;;) {
        if (const std::optional<int> frame = takeSeek()) {
            n = *frame;
            rePos = true;
        }
        if (n >= frames) break;
        if (player->play->isPlay()) {  // paused: what is queued is lost
            sdl->flush();
            Thread::sleep(50);
        } else {
            if (rePos) {
                rePos = false;
                reposition(entry, n, frameLength);
            }
            FFrameDecoder(n, tails, b, *fis, sdl.get());
            Thread::sleep(5);
            if (!player->sb->mousePressed) onGui(player, [player, n] { player->sb->setValue(n); });
            n += 1;
        }
        if (stopped || change) {
            change = false;
            sdl->flush();
            break;
        }
    }
    fis->close();
    sdl->drain();
    sdl->close();
    fis.reset();
    sdl.reset();
    if (pl->repeat->getState() == 2 && !stopped) player->currentIndex -= 1;
    player->currentIndex += 1;
}

void PlayThread::reposition(const ZarnFile& entry, int n, int frameLength) {
    fis->close();
    fis = std::make_unique<FileInputStream>(entry);
    uint8_t header[8];
    fis->read(header, 8);  // not checked again
    fis->skip(wrapMul(n, frameLength));
}

void PlayThread::releaseEntry() {
    try {
        if (fis) fis->close();
        if (sdl) sdl->close();
    } catch (...) {  // the failure being reported matters more
    }
    fis.reset();
    sdl.reset();
}

void PlayThread::reset() {
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    onGui(player, [player, pl] {
        pl->repaintScroll();
        player->l->setText(QString::fromStdString(ZarnV2Player::countText(pl->v.size())));
        player->stop->setEnabled(false);
    });
    player->play->setPlay(true);
    onGui(player, [player] { player->sb->setValue(0); });
    stopped = true;
}

}  // namespace zarnv2
