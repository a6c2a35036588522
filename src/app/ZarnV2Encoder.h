#pragma once
// An "Encoder #n" tab: one WAV or MP3 file chosen, its path with duration, the
// proposed .zarnv2 output, the bitrate list, and the encode job with its
// progress bar.

#include "app/JobTab.h"
#include "codec/FrameLayout.h"
#include "ui/FileChooser.h"
#include "ui/JZarnProgressBar.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class QComboBox;

namespace zarnv2 {

class EncodeThread;

// The encoder tab's progress bar.
class JZarnBar2 : public JZarnProgressBar {
    Q_OBJECT
};

class ZarnV2Encoder : public JobTab {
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

    // The output proposed for an input path: cut before the last ".wav" (for
    // a "wav" extension) or ".mp3" (otherwise) in any letter case, then
    // ".zarnv2"; none when the path holds no such cut point.
    static std::optional<std::string> proposeOutput(const std::string& inputPath);

    // The selected bitrate's row of the table; readable from any thread (the
    // autosave writes it).
    const frame::Bitrate& getSelectedBitrate() const;

    QPushButton* encode;
    QComboBox* cob;
    JZarnBar2* sb;
    std::shared_ptr<EncodeThread> et;  // the last job started

protected:
    void openFile() override;
    void startJob() override;
    void stopJob() override;
    void idle() override;

private:
    std::atomic<int> selected_{DEFAULT_BITRATE_INDEX};  // mirrors cob for other threads
};

}  // namespace zarnv2
