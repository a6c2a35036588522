#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace zarnv2 {

// The "About" tab: a read-only, scrollable text about the program.
class About : public QWidget {
    Q_OBJECT
public:
    static const char* const TEXT;
    About();

    QPlainTextEdit* ta;  // scrolls itself as needed
};

}  // namespace zarnv2
