#pragma once
// A resource address. A "file:" URL opens its file; other protocols go to the
// stream handler installed for them (the windowing side serves the web), and
// without one they are an IOException.

#include "platform/File.h"
#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <memory>
#include <string>

namespace zarnv2 {

ZARNV2_DECLARE_EXCEPTION(MalformedURLException, IOException);

class URL;

// Opens streams for the protocols a URL does not serve itself.
class URLStreamHandler {
public:
    virtual ~URLStreamHandler() = default;
    virtual std::unique_ptr<InputStream> openStream(const URL& url) = 0;
};

class URL {
public:
    // MalformedURLException when the text has no protocol.
    explicit URL(std::string text);
    static URL fromFile(const File& file);

    const std::string& toString() const { return text_; }
    const std::string& getProtocol() const { return protocol_; }
    // The local file a "file:" URL names (percent escapes decoded); IOException otherwise.
    File toFile() const;
    std::unique_ptr<InputStream> openStream() const;

    // The handler for every protocol other than "file" (none: unsupported).
    static void setStreamHandler(std::shared_ptr<URLStreamHandler> handler);

private:
    std::string text_;
    std::string protocol_;
};

}  // namespace zarnv2
