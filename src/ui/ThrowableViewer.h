#pragma once
// The error dialog: the failure's type name as title, its message and call
// stack in a read-only text, and "OK". Modal, owned by no window.

#include "platform/Throwable.h"

#include <QDialog>

#include <exception>

class QPlainTextEdit;
class QPushButton;

namespace zarnv2 {

class ThrowableViewer : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog; on the GUI thread only. display() also shows it.
    explicit ThrowableViewer(const ErrorReport& error);

    // Shows the dialog for the failure and returns once the user has closed it.
    // Callable from any thread: a worker's dialog is shown on the GUI thread
    // while the worker waits, and several workers each wait for their own.
    static void display(const ErrorReport& error);
    static void display(const Throwable& error) { display(ErrorReport::of(error)); }
    static void display(std::exception_ptr error) { display(ErrorReport::of(error)); }

    void actionPerformed(QObject* source);

    QWidget* p;        // whole content
    QPushButton* b;    // "OK"
    QPlainTextEdit* ta;  // the error text; it scrolls itself as needed
};

}  // namespace zarnv2
