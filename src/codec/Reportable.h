#pragma once
// Report items that a coder keeps for inspection.

#include <any>
#include <cstddef>
#include <vector>

namespace zarnv2 {

class Reportable {
public:
    Reportable() = default;
    virtual ~Reportable() = default;

    // The i-th item, or null when i is outside the list.
    const std::any* getInfo(int i) const;
    // Appends o unless it holds nothing.
    void addInfo(std::any o);

private:
    std::vector<std::any> info;
};

}  // namespace zarnv2
