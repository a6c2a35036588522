#pragma once
// Opens a web address in the system's default web browser.

#include <string>

namespace zarnv2 {

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // An IOException when the address cannot be opened.
    virtual void openURL(const std::string& address) = 0;
};

}  // namespace zarnv2
