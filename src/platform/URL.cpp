/*
 * Splits an address at its first colon into a protocol and a remainder, and opens it as a stream.
 * The constructor rejects text without a well-formed protocol, so the other methods can rely on
 * protocol_ being set. File paths are escaped on the way in by fromFile and unescaped by toFile,
 * which openStream uses for local files. Other protocols go through one process-wide handler slot
 * guarded by a mutex.
 */
#include "platform/URL.h"

#include "platform/FileStreams.h"
#include "platform/NumberText.h"

#include <cctype>
#include <mutex>

namespace zarnv2 {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape needs two hex digits within the string: "%2F" gives 2 * 16 + 15 = 47, a slash.
        // Anything else, such as the end of "100%", is copied unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct HandlerSlot {
    std::mutex m;
    std::shared_ptr<URLStreamHandler> handler;
};

HandlerSlot& handlerSlot() {
    static HandlerSlot slot;
    return slot;
}

std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up valid for isalnum and as indexes into hex: 0xC3
    // becomes "%C3".
    for (const unsigned char c : s) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

URL::URL(std::string text) : text_(std::move(text)) {
    // The tests run left to right, so text_[0] is read only when at least one character precedes
    // the colon.
    const size_t colon = text_.find(':');
    bool ok = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text_[0]));
    for (size_t i = 0; ok && i < colon; ++i) {
        const char c = text_[i];
        ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }
    if (!ok) throw MalformedURLException("no protocol: " + text_);
    protocol_ = toLowerCase(text_.substr(0, colon));
}

URL URL::fromFile(const File& file) {
    const std::string path = percentEncode(file.getAbsolutePath());
    // A path that begins with "//" would read back as a host name: give it an
    // empty one.
    return URL((path.rfind("//", 0) == 0 ? "file://" : "file:") + path);
}

File URL::toFile() const {
    if (protocol_ != "file") throw IOException("unsupported URL protocol: " + protocol_);
    // Lower-casing kept the protocol's length, so this skips exactly the protocol and its colon.
    std::string rest = text_.substr(protocol_.size() + 1);
    // The query and fragment go before decoding, so an escaped "%3F" or "%23" stays part of the
    // file name.
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.erase(cut);
    if (rest.rfind("//", 0) == 0) {
        // file://host/path: only the local host is served.
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") throw IOException("not a local file: " + text_);
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    return File(percentDecode(rest));
}

std::unique_ptr<InputStream> URL::openStream() const {
    if (protocol_ == "file") return std::make_unique<FileInputStream>(toFile());
    std::shared_ptr<URLStreamHandler> handler;
    {
        // The pointer is copied under the lock and used outside it: a slow open does not block
        // setStreamHandler, and a replaced handler lives until its call returns.
        HandlerSlot& slot = handlerSlot();
        std::lock_guard<std::mutex> lock(slot.m);
        handler = slot.handler;
    }
    if (!handler) throw IOException("unsupported URL protocol: " + protocol_);
    return handler->openStream(*this);
}

void URL::setStreamHandler(std::shared_ptr<URLStreamHandler> handler) {
    HandlerSlot& slot = handlerSlot();
    std::lock_guard<std::mutex> lock(slot.m);
    slot.handler = std::move(handler);
}

}  // namespace zarnv2
