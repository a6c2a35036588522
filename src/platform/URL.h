#pragma once
// A resource address. The program works on local files only: a "file:" URL
// opens its file; any other protocol is an IOException.

#include "platform/File.h"
#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <memory>
#include <string>

namespace zarnv2 {

ZARNV2_DECLARE_EXCEPTION(MalformedURLException, IOException);

class URL {
public:
    // MalformedURLException when the text has no protocol.
    explicit URL(std::string spec);
    static URL fromFile(const File& file);

    const std::string& toString() const { return spec_; }
    const std::string& getProtocol() const { return protocol_; }
    // The local file a "file:" URL names (percent escapes decoded); IOException otherwise.
    File toFile() const;
    std::unique_ptr<InputStream> openStream() const;

private:
    std::string spec_;
    std::string protocol_;
};

}  // namespace zarnv2
