#pragma once

#include <QDialog>

namespace zarnv2 {

class ZarnV2;

// The playlist dialog placed under its main window.
class Playlist : public QDialog {
    Q_OBJECT
public:
    explicit Playlist(ZarnV2* parent);

    ZarnV2* parent;
};

}  // namespace zarnv2
