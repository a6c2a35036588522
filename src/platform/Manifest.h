#pragma once
// The manifest of the program's archive. The program ships as one executable,
// so its "archive" is that file and its manifest is the text file beside it
// named after it with ".manifest" appended, in the manifest text format:
// "Name: value" lines, a line starting with one blank continues the one above,
// and the main section ends at the first empty line.

#include "platform/File.h"
#include "platform/Streams.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnv2 {

class Manifest {
public:
    static constexpr const char* suffix = ".manifest";

    // FileNotFoundException when the archive itself is missing; absent when it
    // has no manifest; IOException for a manifest that cannot be read.
    static std::optional<Manifest> ofArchive(const File& archive);

    // Reads the main section; IOException for a line that is not an attribute.
    static Manifest read(InputStream& in);

    // The main attribute of that name (names compare without letter case).
    std::optional<std::string> getMainAttribute(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> main_;
};

}  // namespace zarnv2
