/*
 * Checks an address and hands it to the desktop's URL handler; a refused address and a failed
 * launch both end in an IOException.
 */
#include "app/DesktopBrowserLauncher.h"

#include "platform/Throwable.h"

#include <QDesktopServices>
#include <QUrl>

namespace zarnv2 {

std::shared_ptr<BrowserLauncher> DesktopBrowserLauncher::instance() {
    // Made at the first call, and only once even when several threads call together.
    static const std::shared_ptr<BrowserLauncher> launcher = std::make_shared<DesktopBrowserLauncher>();
    return launcher;
}

void DesktopBrowserLauncher::openURL(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        throw IOException("not a web address: " + address);
    }
    if (!QDesktopServices::openUrl(url)) throw IOException("unable to open the browser for " + address);
}

}  // namespace zarnv2
