#include "ui/BarJobReport.h"

#include "platform/HandedOver.h"
#include "ui/JZarnProgressBar.h"
#include "ui/ThrowableViewer.h"

#include <QCoreApplication>

namespace zarnv2 {

BarJobReport::BarJobReport(QWidget* tab, JZarnProgressBar* bar, std::function<void()> idle)
    : tab_(tab), bar_(bar), idle_(std::move(idle)) {}

void BarJobReport::post(std::function<void()> change) {
    // Posted to the application, which outlives the tab; the guard drops the
    // change when the tab has gone in the meantime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        handedOver([tab = tab_, change = std::move(change)] {
            if (tab) change();
        }),
        Qt::QueuedConnection);
}

void BarJobReport::progress(int percent) {
    if (shown_.exchange(percent) == percent) return;
    post([bar = bar_, percent] { bar->setVal(percent); });
}

void BarJobReport::speed(const std::string& text) {
    post([bar = bar_, tip = QString::fromStdString(text)] { bar->setToolTip(tip); });
}

void BarJobReport::failed(std::exception_ptr error) { ThrowableViewer::display(error); }

void BarJobReport::finished() {
    shown_ = -1;
    post(idle_);
}

}  // namespace zarnv2
