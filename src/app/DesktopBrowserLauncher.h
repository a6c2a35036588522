#pragma once
// Opens web addresses in the desktop's default browser. Only http and https
// addresses are opened: anything else (a local file, a program) is refused.

#include "platform/BrowserLauncher.h"

#include <memory>

namespace zarnv2 {

class DesktopBrowserLauncher : public BrowserLauncher {
public:
    static std::shared_ptr<BrowserLauncher> instance();
    void openURL(const std::string& address) override;
};

}  // namespace zarnv2
