/*
 * Describes a file by reading just its header; failures pass out of describe and become text in
 * toString.
 */
#include "codec/ZarnFile.h"

#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

namespace zarnv2 {

std::string ZarnFile::describe(const File& f) {
    FileInputStream in(f);  // closed on every way out
    const ZarnHeader header(in);
    const std::string time = ZarnV2Format::getStringTime(&f, header.getFrameNumber());
    std::string text = "(";
    // Cuts the time before its double quote, so 3'25"40f is shown as 3'25.
    text.append(time, 0, time.find('"')).append(" ").append(std::to_string(header.getBitrate())).append("kbps)");
    return text;
}

std::string ZarnFile::toString() const {
    try {
        return getName() + " " + describe(*this);
    } catch (const std::exception&) {  // missing, unreadable or invalid alike
        return getName() + " (invalid file)";
    }
}

std::string ZarnFile::getDirectory() const {
    const std::string& path = getPath();
    const size_t i = path.rfind(separatorChar);
    // The + 1 keeps the separator, so a file name can be appended directly: a/b gives a/.
    return i == std::string::npos ? "" : path.substr(0, i + 1);
}

}  // namespace zarnv2
