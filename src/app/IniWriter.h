#pragma once

#include "platform/Thread.h"

namespace zarnv2 {

class ZarnV2;

// Saves a window's settings to "ZarnV2.ini"; as a thread, the autosave: at once,
// then every 60 s, until a save fails.
class IniWriter : public Thread {
public:
    static constexpr int AUTOSAVE_PERIOD_MS = 60000;
    explicit IniWriter(ZarnV2* parent) : parent(parent) {}
    void save();

    ZarnV2* parent;

protected:
    void run() override;
};

}  // namespace zarnv2
