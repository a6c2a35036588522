// The ID3v1 reader and writer over any file.
//
// A tag that was read, written back (in place over the file's own tag, and
// appended to an empty file) and read again is the same tag; only a negative
// track number, which the writer leaves out, comes back as 0. Writing over a
// tag keeps the file's length; appending adds 128 bytes.

#include "FuzzSupport.h"

#include "input/ID3Tagger.h"

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

bool sameTag(const ID3Tag& a, const ID3Tag& b) {
    return a.getSong() == b.getSong() && a.getArtist() == b.getArtist() && a.getAlbum() == b.getAlbum() &&
           a.getYear() == b.getYear() && a.getComment() == b.getComment() &&
           std::max(a.getTrack(), 0) == b.getTrack() && a.getGenreID() == b.getGenreID();
}

ID3Tag readBack(const std::string& path, const ID3Tag& written, size_t length) {
    const std::optional<ID3Tag> back = ID3Tagger::readTag(File(path));
    FUZZ_CHECK(back.has_value(), "the tag written to " + path + " is not read back");
    FUZZ_CHECK(sameTag(written, *back), "the tag read back from " + path + " differs");
    FUZZ_CHECK(readFile(path).size() == length, path + " has the wrong length");
    return *back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    const std::string path = scratch() + "tagged.mp3";
    writeFile(path, data, size);
    std::optional<ID3Tag> tag;
    if (!returns<IOException>([&] { tag = ID3Tagger::readTag(File(path)); })) fail("an existing file not read");
    FUZZ_CHECK(tag.has_value() == (size >= 128 && std::equal(data + size - 128, data + size - 125, "TAG")),
               "a tag where none is, or none where one is");
    if (!tag) return 0;

    const std::string fresh = scratch() + "fresh.mp3";
    writeFile(fresh, nullptr, 0);
    FUZZ_CHECK(ID3Tagger::writeTag(File(fresh), *tag), "writeTag answered false");
    const ID3Tag back = readBack(fresh, *tag, 128);

    FUZZ_CHECK(ID3Tagger::writeTag(File(path), back), "writeTag answered false");
    readBack(path, back, size);
    return 0;
}
