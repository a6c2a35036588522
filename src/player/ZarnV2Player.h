#pragma once
// The "Player" tab: status text, the "Edit"/"Hide" button of the playlist
// dialog, the four transport buttons and the seek bar. It owns the current
// playback thread and the playlist position that Play starts with.

#include "codec/ZarnFile.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zarnv2 {

class JLastButton;
class JNextButton;
class JPlayButton;
class JStopButton;
class JZarnBar;
class PlayThread;
class SpectrumAnalyser;
class PlayerParent;

class ZarnV2Player : public QWidget {
    Q_OBJECT
public:
    explicit ZarnV2Player(PlayerParent* parent);
    ~ZarnV2Player() override;

    // The status text for the number of playlist entries.
    static std::string countText(int entries);
    // Sets the status text from the playlist's size. GUI thread.
    void initLabel();
    void actionPerformed(QObject* source);

    JZarnBar* sb;
    QLabel* l;
    QScrollArea* sp;
    JPlayButton* play;
    JStopButton* stop;
    JLastButton* last;
    JNextButton* next;
    QPushButton* open;
    QWidget* p1;
    QWidget* p2;
    QWidget* p3;
    std::optional<ZarnFile> f;  // no operation uses it
    // Replaced on the GUI thread only, under playbackLock; never empty.
    std::shared_ptr<PlayThread> t;
    std::unique_ptr<SpectrumAnalyser> sa;  // created, never shown or fed
    PlayerParent* parent;
    // The entry that plays, or that Play starts with; no bounds of its own.
    // Written by the GUI thread and the playback thread, read by the autosave.
    std::atomic<int> currentIndex{0};
    // Held while the tab replaces `t` or asks for a switch, and while a
    // playback thread steps the index, completes a switch or ends: so an index
    // step always belongs to the current thread and every switch completes once.
    std::mutex playbackLock;

private:
    // Last (-1) or Next (+1): moves the index when idle, asks the thread to switch while playing.
    void switchEntry(int direction);
};

}  // namespace zarnv2
