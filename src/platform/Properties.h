#pragma once
// A table of text settings that reads the properties text format. Every single
// operation holds the table's lock; none spans several.

#include "platform/Streams.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

class Properties {
public:
    Properties() = default;
    virtual ~Properties() = default;
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    std::optional<std::string> getProperty(const std::string& key) const;
    void setProperty(const std::string& key, const std::string& value);
    std::vector<std::string> keys() const;
    size_t size() const;

    // Lines of ISO 8859-1 text: "#" or "!" starts a comment; a key ends at the
    // first unescaped "=", ":" or blank; backslash escapes (\t \n \r \f \uXXXX,
    // any other character for itself) and a trailing backslash continues the
    // line. Entries read before a failure stay.
    void load(InputStream& in);

private:
    mutable std::mutex m_;
    std::map<std::string, std::string> table_;
};

}  // namespace zarnv2
