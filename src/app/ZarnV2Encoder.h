#pragma once
// An "Encoder #n" tab: one WAV or MP3 file chosen, its path with duration, the
// proposed .zarnv2 output, the bitrate list, and the encode job with its
// progress bar.

#include "app/FileChooser.h"
#include "app/JZarnBar.h"
#include "platform/File.h"

#include <QWidget>

#include <array>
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
class JZarnBar2 : public JZarnBar {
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

    // The entries of the bitrate list; the bitrate is the number before "kbps".
    static constexpr std::array<const char*, 9> BITRATES = {
        "64kbps (1/22)",   "96kbps (1/14.7)", "128kbps (1/11)", "160kbps (1/8.8)", "192kbps (1/7.3)",
        "256kbps (1/5.5)", "320kbps (1/4.4)", "384kbps (1/3.7)", "512kbps (1/2.8)"};
    static constexpr int DEFAULT_BITRATE_INDEX = 2;  // "128kbps (1/11)"

    explicit ZarnV2Encoder(ZarnV2* parent);
    ~ZarnV2Encoder() override;

    // The handler of the three buttons.
    void actionPerformed(QObject* source);

    // The bitrate of an entry: the decimal number before its last "kbps".
    static int bitrateOf(const std::string& entry);
    // The output proposed for an input path: cut before the last ".wav" (for
    // a "wav" extension) or ".mp3" (otherwise) in any letter case, then
    // ".zarnv2"; none when the path holds no such cut point.
    static std::optional<std::string> proposeOutput(const std::string& inputPath);

    // The text of the selected bitrate entry; readable from any thread (the
    // autosave writes it).
    std::string getSelectedEntry() const;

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
