#pragma once
// The "Decoder" tab: one .zarnv2 file chosen, its path with duration and
// bitrate, the proposed WAV output, and the decode job with its progress bar.

#include "app/JobTab.h"
#include "ui/FileChooser.h"
#include "ui/JZarnProgressBar.h"

#include <memory>
#include <string>

namespace zarnv2 {

class DecodeThread;

// The decoder tab's progress bar.
class JZarnBar3 : public JZarnProgressBar {
    Q_OBJECT
};

class ZarnV2Decoder : public JobTab {
    Q_OBJECT
public:
    // The open dialog's only filter: directories and "zarnv2" files.
    class ZarnV2FileFilter : public FileFilter {
    public:
        ZarnV2FileFilter() : FileFilter("ZarnV2 Files", {"zarnv2"}) {}
    };

    explicit ZarnV2Decoder(ZarnV2* parent);
    ~ZarnV2Decoder() override;

    // The output proposed for an input path: cut before the last ".zarnv2" in
    // any letter case, or the whole path when there is none, then ".decoded.wav".
    static std::string proposeOutput(const std::string& inputPath);

    QPushButton* decode;
    JZarnBar3* sb;
    std::shared_ptr<DecodeThread> dt;  // the last job started

protected:
    void openFile() override;
    void startJob() override;
    void stopJob() override;
};

}  // namespace zarnv2
