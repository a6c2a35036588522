#pragma once

namespace zarnv2 {

class ZarnV2;

// Applies "ZarnV2.ini" to a window under construction.
class IniReader {
public:
    explicit IniReader(ZarnV2* parent);
};

}  // namespace zarnv2
