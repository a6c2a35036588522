/*
 * Turns a flat push button into a link by recolouring its text on mouse events and opening destURL
 * on a click. Enter, leave, press and release arrive through an event filter, while the click
 * arrives through the button's own signal. The handlers share two flags, pointer over the link and
 * button held, from which the next colour is chosen.
 */
#include "app/ActiveURL.h"

#include "app/DesktopBrowserLauncher.h"
#include "platform/Throwable.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

#include <exception>
#include <iostream>

namespace zarnv2 {

// A null launcher is replaced here by the shared desktop one, so launcher_ can be used without a
// check as long as instance() gives one.
ActiveURL::ActiveURL(const QString& text, const QString& url, std::shared_ptr<BrowserLauncher> launcher)
    : destURL(url),
      backgroundColor(QApplication::palette().color(QPalette::Button)),
      launcher_(launcher ? std::move(launcher) : DesktopBrowserLauncher::instance()) {
    button = new QPushButton(text);
    button->installEventFilter(this);
    // The signal is used and not the release event, because a press that is dragged off the button
    // and released there is no click and must not open the address.
    connect(button, &QPushButton::clicked, this, [this] { mouseClicked(); });

    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setText(text);
    // The colour setters work on the button's palette, so they can run only once the button
    // exists.
    setTextColor(inactiveColor);
    setButtonBackground(backgroundColor);
    button->setToolTip(url);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button, 0, 0, Qt::Alignment());
}

ActiveURL::ActiveURL(const QString& url, std::shared_ptr<BrowserLauncher> launcher)
    : ActiveURL(url, url, std::move(launcher)) {}

// The filter only watches: the base class's answer is returned, so the event still reaches the
// button, which needs it to emit clicked.
bool ActiveURL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button) {
        switch (event->type()) {
            case QEvent::Enter: mouseEntered(); break;
            case QEvent::Leave: mouseExited(); break;
            case QEvent::MouseButtonPress: mousePressed(); break;
            case QEvent::MouseButtonRelease: mouseReleased(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Changes one role in a copy of the palette and sets the copy back, which keeps the button's other
// colours.
void ActiveURL::setTextColor(const QColor& c) {
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, c);
    button->setPalette(p);
}

void ActiveURL::setButtonBackground(const QColor& c) {
    QPalette p = button->palette();
    p.setColor(QPalette::Button, c);
    button->setPalette(p);
}

// Shows at once, even with the pointer over the link; the active and clicked colours are only
// stored and appear at the next mouse event.
void ActiveURL::setInactiveColor(const QColor& c) {
    inactiveColor = c;
    setTextColor(c);
}

void ActiveURL::setButtonFont(const QFont& f) { button->setFont(f); }

// Runs before the button handles the release, so on a click mouseClicked has the last word. With
// the default colours: press red, release green, clicked red, leave blue.
void ActiveURL::mouseReleased() {
    setTextColor(isMouseOver ? activeColor : inactiveColor);
    mouseButtonHeld = false;
}

void ActiveURL::mousePressed() {
    mouseButtonHeld = true;
    setButtonBackground(backgroundColor);
    setTextColor(clickedColor);
}

void ActiveURL::mouseExited() {
    isMouseOver = false;
    setTextColor(inactiveColor);
}

void ActiveURL::mouseEntered() {
    isMouseOver = true;
    setTextColor(mouseButtonHeld ? clickedColor : activeColor);
}

void ActiveURL::mouseClicked() {
    setTextColor(clickedColor);
    try {
        // A std::exception from the launcher is printed and ends here, so it does not pass into
        // Qt's event loop.
        launcher_->openURL(destURL.toStdString());
    } catch (const std::exception&) {
        std::cerr << ErrorReport::of(std::current_exception()).text() << std::flush;
    }
}

}  // namespace zarnv2
