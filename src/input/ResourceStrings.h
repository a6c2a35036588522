#pragma once
// The texts of the version check, from the resource bundle "messages".

#include "platform/Throwable.h"

#include <string>

namespace zarnv2 {

ZARNV2_DECLARE_EXCEPTION(MissingResourceException, RuntimeException);

class ResourceStrings {
public:
    static constexpr const char* thefile = "messages";

    // The bundle's text for key; MissingResourceException for a key it lacks.
    static std::string get(const std::string& key);

    ResourceStrings() = default;
};

}  // namespace zarnv2
