#pragma once
// A settings table whose store writes its keys in sorted order.

#include "platform/Properties.h"
#include "platform/Streams.h"

#include <string>

namespace zarnv2 {

class OrderedProperties : public Properties {
public:
    // "#header", "#" and the local date and time, then one key=value line per
    // key in ascending order (UTF-16 code units), backslashes of values
    // doubled, every character as its low 8 bits, lines ended by "\n". Flushes,
    // then closes out. Write failures and that of the first flush reach the caller.
    void store(OutputStream& out, const std::string& header) const;

private:
    static std::string doubleSlash(const std::string& value);
};

}  // namespace zarnv2
