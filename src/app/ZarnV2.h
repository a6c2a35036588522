#pragma once
// The main window: five tabs, the playlist dialog, the settings read at
// construction and saved every minute and on closing. Also the holder of the
// codec statics (ZarnV2::nbOctets and the rest come from ZarnV2Format). To the
// player's classes it is their PlayerParent.

#include "codec/ZarnV2Format.h"
#include "jobs/FileNames.h"
#include "jobs/PelmarSampleCounts.h"
#include "player/PlayerParent.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QTabWidget;

namespace zarnv2 {

class About;
class File;
class ZarnV2Decoder;
class ZarnV2Encoder;

class ZarnV2 : public QWidget, public ZarnV2Format, public PlayerParent {
    Q_OBJECT
public:
    static constexpr const char* TITLE = "ZarnV2 Player / Encoder / Decoder";

    // Builds, fills and shows the window and starts its autosave.
    ZarnV2();

    // The entry function: opens as many windows as the first argument says
    // (1 without a readable number, none for 0 or less). Returns the number of
    // windows that were built; the caller runs the event loop when there are any.
    static int main(const std::vector<std::string>& args);

    // The jobs' helpers, under the names the window gives them.
    static std::string getExtension(const File* f) { return FileNames::getExtension(f); }
    static int getFrameNumber(const File& f) { return PelmarSampleCounts::getFrameNumber(f); }

    // Saves the settings and ends the process with status 0.
    void windowClosing();

    // The default directory of every file chooser: read by the autosave thread.
    std::optional<std::string> getRoot() const override;
    void setRoot(std::optional<std::string> r) override;
    QPoint framePosition() const override { return pos(); }

    // With `player` and `pl` of PlayerParent.
    QTabWidget* tp = nullptr;
    ZarnV2Encoder* encoder1 = nullptr;
    ZarnV2Encoder* encoder2 = nullptr;
    ZarnV2Decoder* decoder = nullptr;
    About* about = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    mutable std::mutex rootLock_;
    std::optional<std::string> root_;
    std::atomic<bool> listening_{false};
};

}  // namespace zarnv2
