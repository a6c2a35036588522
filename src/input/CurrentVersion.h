#pragma once
// The catalog program's home directory, where its settings file lives. Nothing
// in this program finds the home directory, so it stays absent.

#include "platform/File.h"

#include <optional>
#include <string>

namespace zarnv2 {

class CurrentVersion {
public:
    // The platform's file-name separator.
    static inline const std::string FS = File::separator;

    static std::optional<std::string> getPlexoHomeDir() { return plexoHomeDir; }

private:
    static inline const std::optional<std::string> plexoHomeDir;
};

}  // namespace zarnv2
