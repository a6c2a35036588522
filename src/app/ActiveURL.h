#pragma once
// A link label: a flat push button that changes colour under the mouse and
// opens its web address in the browser when clicked.

#include "platform/BrowserLauncher.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

namespace zarnv2 {

class ActiveURL : public QWidget {
    Q_OBJECT
public:
    // `launcher` opens the address; the desktop's browser when none is given.
    ActiveURL(const QString& text, const QString& url, std::shared_ptr<BrowserLauncher> launcher = {});
    explicit ActiveURL(const QString& url, std::shared_ptr<BrowserLauncher> launcher = {});

    void setInactiveColor(const QColor& c);
    void setClickedColor(const QColor& c) { clickedColor = c; }
    void setButtonFont(const QFont& f);
    void setActiveColor(const QColor& c) { activeColor = c; }

    // The button's mouse notifications.
    void mouseReleased();
    void mousePressed();
    void mouseExited();
    void mouseEntered();
    void mouseClicked();

    QString destURL;
    QFont linkFont;
    QColor inactiveColor{0, 0, 255};
    QColor activeColor{0, 255, 0};
    QColor clickedColor{255, 0, 0};
    QColor backgroundColor;
    QPushButton* button;
    bool mouseButtonHeld = false;
    bool isMouseOver = false;  // the pointer is over the link

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTextColor(const QColor& c);
    void setButtonBackground(const QColor& c);

    std::shared_ptr<BrowserLauncher> launcher_;
};

}  // namespace zarnv2
