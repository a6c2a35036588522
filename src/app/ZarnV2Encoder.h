#pragma once

#include <QWidget>

namespace zarnv2 {

class ZarnV2;

class ZarnV2Encoder : public QWidget {
    Q_OBJECT
public:
    explicit ZarnV2Encoder(ZarnV2* parent);

    ZarnV2* parent;
};

}  // namespace zarnv2
