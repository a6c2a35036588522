/*
 * Shows an error in a dialog and holds the caller until it is closed, whichever thread the caller
 * is on. On the GUI thread display runs the dialog in a nested event loop; from another thread it
 * queues the dialog's creation and blocks on a future that the dialog's finished signal fulfils.
 * The GUI thread must therefore keep handling events while a worker waits.
 */
#include "ui/ThrowableViewer.h"

#include "platform/HandedOver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <future>

namespace zarnv2 {

ThrowableViewer::ThrowableViewer(const ErrorReport& error) : QDialog(nullptr) {
    setModal(true);
    setWindowTitle(QString::fromStdString(error.typeName));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half the dialog's 500 by 200 is taken off the screen's centre: 1920 by 1080 gives (710,
    // 440).
    move(screen.width() / 2 - 250, screen.height() / 2 - 100);
    setFixedSize(500, 200);

    ta = new QPlainTextEdit(QString::fromStdString(error.text()));
    ta->setReadOnly(true);
    ta->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ta->setLineWrapMode(QPlainTextEdit::NoWrap);
    ta->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ta->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ta->setFixedHeight(140);

    b = new QPushButton("OK");
    connect(b, &QPushButton::clicked, this, [this] { actionPerformed(b); });

    p = new QWidget(this);
    auto* border = new QVBoxLayout(p);
    border->setContentsMargins(0, 0, 0, 0);
    border->setSpacing(0);
    border->addWidget(ta);   // north
    border->addStretch(1);   // the empty centre
    border->addWidget(b);    // south
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(p);
}

void ThrowableViewer::actionPerformed(QObject* source) {
    if (source == b) accept();
}

void ThrowableViewer::display(const ErrorReport& error) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to show a dialog, so the text goes to stderr.
    if (app == nullptr) {
        std::fputs(error.text().c_str(), stderr);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        ThrowableViewer v(error);
        v.exec();
        return;
    }
    // From a worker: an application-modal dialog that is not run in a nested
    // event loop, so that several workers' dialogs close independently.
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    // The references to this thread's stack stay valid because it waits below until the dialog has
    // finished.
    QMetaObject::invokeMethod(
        app,
        handedOver([&error, &closed] {
            auto* v = new ThrowableViewer(error);
            v->setAttribute(Qt::WA_DeleteOnClose);
            v->setWindowModality(Qt::ApplicationModal);
            // A promise can be fulfilled only once, and after that `closed` may be gone, so the
            // connection must not fire again.
            QObject::connect(v, &QDialog::finished, v, [&closed] { closed.set_value(); }, Qt::SingleShotConnection);
            v->show();
        }),
        Qt::QueuedConnection);
    done.wait();
}

}  // namespace zarnv2
