// The .zarnv2 header and the file entry text over any bytes.
//
// The header reads each field with one read of up to 4 bytes into the same
// buffer; a valid bitrate reads back, an invalid one fails with its number;
// the file entry's text never fails and names the header's time and bitrate.

#include "FuzzSupport.h"

#include "codec/ZarnFile.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

#include <algorithm>
#include <cstring>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

int32_t bigEndian(const uint8_t* u) {
    return static_cast<int32_t>((uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3]);
}

// The two fields as the header's reading rule gives them.
std::pair<int32_t, int32_t> expectedFields(const uint8_t* data, size_t size) {
    uint8_t buf[4] = {0, 0, 0, 0};
    std::memcpy(buf, data, std::min<size_t>(size, 4));
    const int32_t a = bigEndian(buf);
    if (size > 4) std::memcpy(buf, data + 4, std::min<size_t>(size - 4, 4));
    return {a, bigEndian(buf)};
}

void checkHeader(const uint8_t* data, size_t size) {
    const auto [a, b] = expectedFields(data, size);
    ByteArrayInputStream in(std::vector<uint8_t>(data, data + size));
    try {
        const ZarnHeader h(in);
        FUZZ_CHECK(ZarnHeader::isValidBitrate(h.getBitrate()), std::to_string(h.getBitrate()));
        FUZZ_CHECK(h.getFrameNumber() == a && h.getBitrate() == b, "fields differ from the bytes");
        ByteArrayOutputStream out;
        h.write(out);
        ByteArrayInputStream again(out.toByteArray());
        const ZarnHeader back(again);
        FUZZ_CHECK(back.a == h.a && back.b == h.b, "write then read changes the header");
    } catch (const InvalidZarnHeaderException& e) {
        FUZZ_CHECK(!ZarnHeader::isValidBitrate(b), "a valid bitrate refused");
        FUZZ_CHECK(e.getMessage() == "Invalid bitrate detected: " + std::to_string(b), *e.getMessage());
    } catch (...) {
        unexpected(std::current_exception());
    }
    FUZZ_CHECK(static_cast<size_t>(in.available()) == size - std::min<size_t>(size, 8), "not left at the first frame");
}

void checkFileEntry(const uint8_t* data, size_t size) {
    const std::string name = "entry.zarnv2";
    writeFile(name, data, size);
    const auto [a, b] = expectedFields(data, size);
    std::string text;
    returns<>([&] { text = ZarnFile(File(name)).toString(); });
    std::string expected = name + " (invalid file)";
    if (ZarnHeader::isValidBitrate(b)) {
        const std::string time = ZarnV2Format::getStringTime(nullptr, a);
        expected = name + " (" + time.substr(0, time.find('"')) + " " + std::to_string(b) + "kbps)";
    }
    FUZZ_CHECK(text == expected, text + " instead of " + expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    checkHeader(data, size);
    checkFileEntry(data, size);
    return 0;
}
