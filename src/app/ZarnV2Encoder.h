#pragma once
// An "Encoder #n" tab: one WAV or MP3 file chosen, its path with duration, the
// proposed .zarnv2 output, the bitrate list, and the encode job with its
// progress bar.

#include "codec/FrameLayout.h"
#include "platform/File.h"
#include "ui/FileChooser.h"
#include "ui/JZarnProgressBar.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zarnv2 {

class BarJobReport;
class EncodeThread;
class ZarnV2;

// The encoder tab's progress bar.
class JZarnBar2 : public JZarnProgressBar {
    Q_OBJECT
};

class ZarnV2Encoder : public QWidget {
    Q_OBJECT
public:
    // The open dialog's only filter: directories, "wav" and "mp3" files.
    class AudioFileFilter : public FileFilter {
    public:
        AudioFileFilter() : FileFilter("Audio Files", {"wav", "mp3"}) {}
    };

    // The bitrate list holds the entries of the bitrate table in its order.
    static constexpr int DEFAULT_BITRATE_INDEX = 2;  // "128kbps (1/11)"

    explicit ZarnV2Encoder(ZarnV2* parent);
    ~ZarnV2Encoder() override;

    // The handler of the three buttons.
    void actionPerformed(QObject* source);

    // The output proposed for an input path: cut before the last ".wav" (for
    // a "wav" extension) or ".mp3" (otherwise) in any letter case, then
    // ".zarnv2"; none when the path holds no such cut point.
    static std::optional<std::string> proposeOutput(const std::string& inputPath);

    // The selected bitrate's row of the table; readable from any thread (the
    // autosave writes it).
    const frame::Bitrate& getSelectedBitrate() const;

    std::optional<File> f1;  // the chosen input
    std::optional<File> f2;  // the proposed output
    QLabel* l1;
    QLabel* l2;
    QScrollArea* sp1;
    QScrollArea* sp2;
    QPushButton* open;
    QPushButton* save;  // never enabled
    QPushButton* encode;
    QComboBox* cob;
    JZarnBar2* sb;
    QWidget* p1;
    QWidget* p2;
    QWidget* p3;
    QWidget* p4;
    QWidget* p5;
    QWidget* p6;
    std::shared_ptr<EncodeThread> et;  // the last job started
    ZarnV2* parent;

private:
    void openFile();
    void startEncoding();
    // Gives the tab back its idle state once a job has ended.
    void idle();

    std::shared_ptr<BarJobReport> report_;
    std::atomic<int> selected_{DEFAULT_BITRATE_INDEX};  // mirrors cob for other threads
};

}  // namespace zarnv2
