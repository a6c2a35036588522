// The version check's reading of the server's reply, over any reply (served
// from a local file).
//
// The check never fails its caller; it offers a version exactly when the
// reply's numbers are newer than the running program's (0.0 here: nothing
// read a manifest), and then offers the two values as the reply gave them.

#include "FuzzSupport.h"

#include "input/CurrentVersion.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"
#include "platform/Properties.h"
#include "platform/URL.h"

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

std::optional<int32_t> number(const std::optional<std::string>& v) {
    std::optional<int32_t> n;
    if (v) returns<NumberFormatException>([&] { n = parseInt(*v); });
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    const std::string reply = scratch() + "version";
    writeFile(reply, data, size);
    std::optional<std::string> offered;
    returns<>([&] { offered = CurrentVersion::getNewVersion(URL::fromFile(File(reply)).toString()); });

    Properties props;
    ByteArrayInputStream in(std::vector<uint8_t>(data, data + size));
    props.load(in);
    const std::optional<std::string> major = props.getProperty("plexo.major.version");
    const std::optional<std::string> minor = props.getProperty("plexo.minor.version");
    const std::optional<int32_t> M = number(major);
    const std::optional<int32_t> m = number(minor);
    if (M && *M > 0 && !minor) return 0;  // a newer major without a minor: the offer's text is open
    const bool newer = M && (*M > 0 || (*M == 0 && m && *m > 0));
    FUZZ_CHECK(offered.has_value() == newer, offered.value_or("nothing") + " offered");
    if (offered) FUZZ_CHECK(*offered == *major + "." + *minor, *offered);
    return 0;
}
