// The catalog settings reader over any "config.properties", through the
// catalog settings themselves and through the properties table they use.
//
// Reading never fails the caller; every setting read answers what the table
// read from the file holds, and a setting is true only for "true" in any
// letter case. The entries that the sorted store writes unchanged (plain keys,
// values of printable ISO 8859-1 characters not starting with a blank) read
// back as they were stored.

#include "FuzzSupport.h"

#include "input/ConfigProperties.h"
#include "input/OrderedProperties.h"
#include "platform/FileStreams.h"
#include "platform/NumberText.h"
#include "platform/Unicode.h"

#include <filesystem>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

bool plainKey(const std::string& key) {
    if (key.empty()) return false;
    for (const unsigned char c : key) {
        if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
    }
    return true;
}

bool plainValue(const std::string& value) {
    const std::u32string cps = toCodePoints(value);
    if (!cps.empty() && (cps[0] == ' ' || cps[0] == '\t' || cps[0] == '\f')) return false;
    for (const char32_t c : cps) {
        if (c < 0x20 || c == 0x7F || c > 0xFF) return false;
    }
    return true;
}

void checkStoreReadsBack(const Properties& read) {
    OrderedProperties plain;
    for (const std::string& key : read.keys()) {
        const std::string value = *read.getProperty(key);
        if (plainKey(key) && plainValue(value)) plain.setProperty(key, value);
    }
    ByteArrayOutputStream out;
    plain.store(out, "PLEXO Config Properties");
    ByteArrayInputStream in(out.toByteArray());
    Properties back;
    back.load(in);
    FUZZ_CHECK(back.size() == plain.size(), std::to_string(back.size()) + " entries for " + std::to_string(plain.size()));
    for (const std::string& key : plain.keys()) {
        FUZZ_CHECK(back.getProperty(key) == plain.getProperty(key), "the entry " + key + " changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    std::filesystem::create_directory(scratch() + "null");
    writeFile(scratch() + "null/" + ConfigProperties::configFile, data, size);
    returns<>([] { ConfigProperties::readConfigProps(); });

    Properties direct;
    ByteArrayInputStream in(std::vector<uint8_t>(data, data + size));
    returns<>([&] { direct.load(in); });
    for (const std::string& key : direct.keys()) {
        const std::optional<std::string> value = direct.getProperty(key);
        FUZZ_CHECK(ConfigProperties::get(key) == value, "the setting " + key + " differs from the file");
        FUZZ_CHECK(ConfigProperties::getBoolean(key) == (toLowerCase(*value) == "true"), "the boolean " + key);
    }
    FUZZ_CHECK(ConfigProperties::get(ConfigProperties::DEBUG) == direct.getProperty(ConfigProperties::DEBUG), "DEBUG");
    checkStoreReadsBack(direct);
    return 0;
}
