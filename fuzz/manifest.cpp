// The manifest reader over any text, read from a stream and from the file
// beside an archive, and the version the version check takes from it.
//
// A manifest reads or fails as an I/O error; both ways of reading give the
// same attributes; names compare without letter case; the version numbers
// are numbers or fail as such.

#include "FuzzSupport.h"

#include "input/CurrentVersion.h"
#include "platform/FileStreams.h"
#include "platform/Manifest.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

void checkVersion(const Manifest& m, const char* name) {
    const std::optional<std::string> v = m.getMainAttribute(name);
    if (v) returns<NumberFormatException>([&] { parseInt(*v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    std::optional<Manifest> read;
    ByteArrayInputStream in(std::vector<uint8_t>(data, data + size));
    const bool ok = returns<IOException>([&] { read = Manifest::read(in); });

    const std::string archive = scratch() + "program";
    writeFile(archive, nullptr, 0);
    writeFile(archive + Manifest::suffix, data, size);
    std::optional<Manifest> beside;
    FUZZ_CHECK(returns<IOException>([&] { beside = Manifest::ofArchive(File(archive)); }) == ok,
               "the archive's manifest and the stream disagree");
    if (!ok) return 0;
    FUZZ_CHECK(beside.has_value(), "the manifest beside the archive is not found");

    for (const char* name : {CurrentVersion::MAJOR, CurrentVersion::MINOR, "Manifest-Version", "Main-Class"}) {
        const std::optional<std::string> v = read->getMainAttribute(name);
        FUZZ_CHECK(beside->getMainAttribute(name) == v, std::string("the two readings differ for ") + name);
        FUZZ_CHECK(read->getMainAttribute(toLowerCase(name)) == v, std::string("letter case matters for ") + name);
    }
    checkVersion(*read, CurrentVersion::MAJOR);
    checkVersion(*read, CurrentVersion::MINOR);
    return 0;
}
