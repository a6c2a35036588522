/*
 * Builds the player tab and turns clicks on its buttons into operations on the current playback
 * thread. Play's flag, the thread's stopped state and currentIndex together tell what a click
 * means: start, pause, resume or move. A thread is replaced, and a switch requested, under
 * playbackLock, so that the playback side cannot step the index in between.
 */
#include "player/ZarnV2Player.h"

#include "player/JZarnBar.h"
#include "player/PlayThread.h"
#include "player/PlayerParent.h"
#include "player/Playlist.h"
#include "player/SpectrumAnalyser.h"
#include "player/TransportButtons.h"
#include "ui/BorderPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace zarnv2 {

ZarnV2Player::ZarnV2Player(PlayerParent* parent) : parent(parent) {
    resize(400, 200);
    sa = std::make_unique<SpectrumAnalyser>();
    l = new QLabel("No file loaded...");
    // Created at once, so that t->stopped can be asked before anything has been played.
    t = PlayThread::create(parent, true);
    sp = new QScrollArea();
    sp->setWidget(l);
    sp->setWidgetResizable(true);
    sp->setFixedSize(300, 50);
    sb = new JZarnBar(Qt::Horizontal, 0, 10, 0, 10, this);
    sb->setFixedSize(400, 50);
    open = new QPushButton("Edit");
    open->setFixedSize(100, 50);
    play = new JPlayButton();
    stop = new JStopButton();
    last = new JLastButton();
    next = new JNextButton();
    for (QPushButton* b : std::initializer_list<QPushButton*>{open, play, stop, last, next}) {
        connect(b, &QPushButton::clicked, this, [this, b] { actionPerformed(b); });
    }
    // Kept out of the loop below, whose QPushButton pointers would bypass JPlayButton's own
    // setEnabled().
    play->setEnabled(false);
    for (QPushButton* b : std::initializer_list<QPushButton*>{stop, last, next}) b->setEnabled(false);

    p1 = westEast(new QWidget(), sp, open);
    p2 = new QWidget();
    p2->setFixedSize(400, 100);
    auto* grid = new QGridLayout(p2);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    int column = 0;
    for (QPushButton* b : std::initializer_list<QPushButton*>{last, play, stop, next}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(b, 0, column++);
    }
    p3 = northSouth(new QWidget(), p1, p2);
    northSouth(this, p3, sb);
    currentIndex = 0;
}

ZarnV2Player::~ZarnV2Player() = default;

std::string ZarnV2Player::countText(int entries) {
    if (entries == 0) return "No file loaded...";
    if (entries == 1) return "1 file loaded";
    return std::to_string(entries) + " files loaded";
}

void ZarnV2Player::initLabel() { l->setText(QString::fromStdString(countText(parent->pl->v.size()))); }

void ZarnV2Player::actionPerformed(QObject* source) {
    if (source == open) {
        if (open->text() == "Edit") {
            open->setText("Hide");
            parent->pl->setVisible(true);
        } else if (open->text() == "Hide") {
            open->setText("Edit");
            parent->pl->setVisible(false);
        }
    } else if (source == play) {
        // True covers both stopped and paused. The flag is cleared first in either case, so a
        // newly created thread does not find itself paused.
        if (play->isPlay()) {
            play->setPlay(false);
            if (t->stopped) {
                stop->setEnabled(true);
                std::lock_guard<std::mutex> lock(playbackLock);
                t = PlayThread::create(parent, false);
            }  // otherwise the paused thread resumes by itself
        } else {
            play->setPlay(true);
        }
    } else if (source == stop) {
        t->stop(0);
        initLabel();
        stop->setEnabled(false);
        play->setPlay(true);
        sb->setValue(0);
        sb->update();
    } else if (source == last) {
        switchEntry(-1);
    } else if (source == next) {
        switchEntry(+1);
    }
}

void ZarnV2Player::switchEntry(int direction) {
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(playbackLock);
        t->settleSwitch();  // from where a switch asked for just before leads
        const int i = currentIndex;
        // Next on the last entry does nothing, even when the list repeats. An empty list also
        // returns here, since 0 >= -1.
        if (direction < 0 ? i <= 0 : i >= parent->pl->v.size() - 1) return;  // never wraps
        // While playing the thread's end-of-entry step (+1, or none when
        // repeating the entry) completes the move.
        const bool repeatEntry = parent->pl->repeat->getState() >= RepeatMode::Entry;
        // From entry 3 without entry repeat, Last steps -2 to 1 and the end step makes it 2; Next
        // steps 0 and the end step makes it 4. With entry repeat the step is the full -1 or +1.
        const int step = direction < 0 ? (repeatEntry ? -1 : -2) : (repeatEntry ? 1 : 0);
        // When the request is not taken, no thread will step the index, so it is moved here.
        if (!t->requestSwitch(step, repeatEntry ? 0 : 1)) {
            currentIndex = i + direction;
            moved = true;
        }
    }
    // Done after the lock is released, so that rebuilding the list does not hold up the playback
    // thread.
    if (moved) parent->pl->repaintScroll();
}

}  // namespace zarnv2
