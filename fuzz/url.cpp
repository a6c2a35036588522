// The URL parser over any text, and the local file of a "file:" URL.
//
// A text without a protocol fails as a malformed URL; the protocol is the
// lower-cased text before the first ":"; a "file:" URL names a local file or
// fails as an I/O error, and the URL made from that file names it again.

#include "FuzzSupport.h"

#include "platform/NumberText.h"
#include "platform/URL.h"

using namespace zarnv2;
using namespace zarnv2::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<URL> url;
    if (!returns<MalformedURLException>([&] { url.emplace(text); })) return 0;
    FUZZ_CHECK(url->toString() == text, "the text changed");
    const size_t colon = text.find(':');
    FUZZ_CHECK(colon != std::string::npos && url->getProtocol() == toLowerCase(text.substr(0, colon)),
               url->getProtocol());

    std::optional<File> file;
    if (!returns<IOException>([&] { file = url->toFile(); })) {
        FUZZ_CHECK(url->getProtocol() != "file" || text.compare(colon + 1, 2, "//") == 0, "a local file refused");
        return 0;
    }
    FUZZ_CHECK(url->getProtocol() == "file", "a file for the protocol " + url->getProtocol());
    const URL again = URL::fromFile(*file);
    FUZZ_CHECK(again.getProtocol() == "file", again.toString());
    const File back = again.toFile();
    FUZZ_CHECK(back.getPath() == File(file->getAbsolutePath()).getPath(),
               "the URL of " + file->getAbsolutePath() + " names " + back.getPath());
    return 0;
}
