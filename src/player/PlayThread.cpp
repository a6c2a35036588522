#include "player/PlayThread.h"

#include "codec/FFrameDecoder.h"
#include "codec/ZarnFile.h"
#include "codec/ZarnHeader.h"
#include "platform/FileStreams.h"
#include "platform/LineOutputStream.h"
#include "platform/Numbers.h"
#include "platform/PortAudioOutputLine.h"
#include "player/JZarnBar.h"
#include "player/PlayerParent.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "ui/GuiThread.h"
#include "ui/ThrowableViewer.h"

#include <QLabel>

namespace zarnv2 {

std::shared_ptr<PlayThread> PlayThread::create(PlayerParent* parent, bool stopped) {
    auto t = std::make_shared<PlayThread>(parent, stopped);
    if (!stopped) t->start();
    return t;
}

PlayThread::PlayThread(PlayerParent* parent, bool stopped) : parent(parent), stopped(stopped) {}

PlayThread::~PlayThread() = default;

void PlayThread::stop(int) {
    std::lock_guard<std::mutex> lock(parent->player->playbackLock);
    takeSwitch();
    stopped = true;
}

void PlayThread::setFrame(int frame) {
    std::lock_guard<std::mutex> lock(seekLock_);
    seek_ = {frame, true};
}

bool PlayThread::requestSwitch(int step, int share) {
    if (stopped) return false;
    settleSwitch();  // one that the thread has not acted on yet
    parent->player->currentIndex += step;
    switchShare_ = share;
    change = true;
    return true;
}

void PlayThread::settleSwitch() {
    parent->player->currentIndex += switchShare_;
    switchShare_ = 0;
}

std::optional<int> PlayThread::takeSeek() {
    std::lock_guard<std::mutex> lock(seekLock_);
    if (!seek_.rePos) return std::nullopt;
    seek_.rePos = false;
    return seek_.n;
}

bool PlayThread::takeSwitch() {
    if (!change.exchange(false)) return false;
    settleSwitch();
    return true;
}

bool PlayThread::isCurrent() const { return parent->player->t.get() == this; }

void PlayThread::finish() {
    takeSwitch();
    stopped = true;
}

template <typename F>
void PlayThread::show(F f) {
    ZarnV2Player* player = parent->player;
    auto self = std::static_pointer_cast<PlayThread>(shared_from_this());
    onGui(player, [player, self = std::move(self), f = std::move(f)] {
        if (player->t == self) f();
    });
}

void PlayThread::run() {
    setPriority(MAX_PRIORITY);
    try {
        playList();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        releaseEntry();  // silence the line before the dialog waits for the user
        ThrowableViewer::display(failure);
    }
    reset();
}

void PlayThread::playList() {
    int silent = 0;  // entries in a row that ended without a frame
    while (goOn(playPass(silent))) {
    }
}

PlayThread::Pass PlayThread::playPass(int& silent) {
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    Pass pass;
    for (;;) {
        {
            // A switch asked for between two entries moves the index before the next one starts.
            std::lock_guard<std::mutex> lock(player->playbackLock);
            takeSwitch();
        }
        if (stopped || player->currentIndex >= pl->v.size()) return pass;
        const EntryEnd end = playEntry();
        pass.lastStep = 0;
        if (end.cut == Cut::Switch) {  // the switch has moved the index already
            silent = 0;
            continue;
        }
        if (end.cut == Cut::Stop) return pass;
        silent = end.decoded > 0 ? 0 : silent + 1;
        if (silent > 0 && (pl->repeat->getState() == RepeatMode::Entry || silent >= pl->v.size())) {
            pass.dry = true;  // the index stays on the entry played last
            return pass;
        }
        std::lock_guard<std::mutex> lock(player->playbackLock);
        if (!stopped && isCurrent()) {
            pass.lastStep = pl->repeat->getState() == RepeatMode::Entry ? 0 : 1;  // the entry again
            pass.stepped = player->currentIndex += pass.lastStep;
        }
    }
}

bool PlayThread::goOn(const Pass& pass) {
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    std::lock_guard<std::mutex> lock(player->playbackLock);
    if (!isCurrent()) {  // stopped and replaced: the index is the new thread's
        stopped = true;
        return false;
    }
    if (takeSwitch()) return true;  // a switch that came as the list ended
    if (pass.dry) {
        finish();
        return false;
    }
    if (stopped) {
        // A stop between two entries keeps the one played, unless the index was moved meanwhile.
        if (pass.lastStep != 0 && player->currentIndex == pass.stepped) player->currentIndex -= pass.lastStep;
        finish();
        return false;
    }
    // Past the end of the list.
    const RepeatMode repeat = pl->repeat->getState();
    if (player->currentIndex == pl->v.size() && repeat == RepeatMode::List) {
        player->currentIndex = 0;
    } else {
        player->currentIndex -= 1;  // the last entry played
    }
    // An empty list would repeat at once for ever: nothing can play, so end.
    if (repeat != RepeatMode::List || pl->v.isEmpty()) {
        finish();
        return false;
    }
    return true;
}

PlayThread::EntryEnd PlayThread::playEntry() {
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    const ZarnFile entry = pl->v.get(player->currentIndex);
    show([pl] { pl->repaintScroll(); });
    show([player, text = QString::fromStdString(entry.toString())] { player->l->setText(text); });

    fis = std::make_unique<FileInputStream>(entry);
    const ZarnHeader fh(*fis);
    const int frames = fh.getFrameNumber();
    const int b = fh.getBitrate();
    sdl = std::make_unique<PortAudioOutputLine>();
    sdl->open();
    sdl->start();
    LineOutputStream line(*sdl);
    Tails tails{};
    const int frameLength = ZarnV2Format::nbOctets(b);
    takeSeek();  // a request for the entry before starts this one at 0 all the same
    int n = 0;
    show([player, frames] {
        player->sb->setMaximum(frames);
        player->sb->setValue(0);
    });

    EntryEnd end;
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
            FFrameDecoder(n, tails, b, *fis, line);
            end.decoded += 1;
            Thread::sleep(5);
            if (!player->sb->mousePressed) show([player, n] { player->sb->setValue(n); });
            n += 1;
        }
        {
            std::lock_guard<std::mutex> lock(player->playbackLock);
            if (takeSwitch()) {
                end.cut = Cut::Switch;
            } else if (stopped) {
                end.cut = Cut::Stop;
            }
        }
        if (end.cut != Cut::None) {
            sdl->flush();
            break;
        }
    }
    fis->close();
    sdl->drain();
    sdl->close();
    fis.reset();
    sdl.reset();
    return end;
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
    {
        std::lock_guard<std::mutex> lock(parent->player->playbackLock);
        if (!stopped) finish();  // after a failure
    }
    ZarnV2Player* player = parent->player;
    Playlist* pl = parent->pl;
    show([player, pl] {
        pl->repaintScroll();
        player->l->setText(QString::fromStdString(ZarnV2Player::countText(pl->v.size())));
        player->stop->setEnabled(false);
        player->play->setPlay(true);
        player->sb->setValue(0);
    });
}

}  // namespace zarnv2
