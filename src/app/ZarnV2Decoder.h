#pragma once
// The "Decoder" tab: one .zarnv2 file chosen, its path with duration and
// bitrate, the proposed WAV output, and the decode job with its progress bar.

#include "platform/File.h"
#include "ui/FileChooser.h"
#include "ui/JZarnProgressBar.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zarnv2 {

class BarJobReport;
class DecodeThread;
class ZarnV2;

// The decoder tab's progress bar.
class JZarnBar3 : public JZarnProgressBar {
    Q_OBJECT
};

class ZarnV2Decoder : public QWidget {
    Q_OBJECT
public:
    // The open dialog's only filter: directories and "zarnv2" files.
    class ZarnV2FileFilter : public FileFilter {
    public:
        ZarnV2FileFilter() : FileFilter("ZarnV2 Files", {"zarnv2"}) {}
    };

    explicit ZarnV2Decoder(ZarnV2* parent);
    ~ZarnV2Decoder() override;

    // The handler of the three buttons.
    void actionPerformed(QObject* source);

    // The output proposed for an input path: cut before the last ".zarnv2" in
    // any letter case, or the whole path when there is none, then ".decoded.wav".
    static std::string proposeOutput(const std::string& inputPath);

    std::optional<File> f1;  // the chosen input
    std::optional<File> f2;  // the proposed output
    QLabel* l1;
    QLabel* l2;
    QScrollArea* sp1;
    QScrollArea* sp2;
    QPushButton* open;
    QPushButton* save;  // never enabled
    QPushButton* decode;
    JZarnBar3* sb;
    QWidget* p1;
    QWidget* p2;
    QWidget* p3;
    QWidget* p4;
    QWidget* p5;
    QWidget* p6;
    std::shared_ptr<DecodeThread> dt;  // the last job started
    ZarnV2* parent;

private:
    void openFile();
    void startDecoding();
    // Gives the tab back its idle state once a job has ended.
    void idle();

    std::shared_ptr<BarJobReport> report_;
};

}  // namespace zarnv2
