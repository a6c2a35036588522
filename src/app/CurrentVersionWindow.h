#pragma once
// The version check with its message window: announcing a newer version also
// shows a modal window with a link to the catalog program's web site.

#include "input/CurrentVersion.h"
#include "platform/BrowserLauncher.h"

#include <memory>

namespace zarnv2 {

class CurrentVersionWindow : public CurrentVersion {
public:
    // `launcher` serves the window's link; the desktop's browser when none is given.
    explicit CurrentVersionWindow(std::shared_ptr<BrowserLauncher> launcher = {});

    // Returns when the window is closed.
    void showNewVersion(const std::string& v) override;

private:
    std::shared_ptr<BrowserLauncher> launcher_;
};

}  // namespace zarnv2
