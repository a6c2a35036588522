#pragma once
// Saving a small file whole: the new content replaces the old one at once
// where the folder allows it, and otherwise goes into the file itself.

#include <string>
#include <string_view>

namespace zarnv2 {

enum class SaveMode {
    Replaced,  // a new file took the old one's place in one step
    InPlace,   // the old file itself was overwritten
};

// Makes `data` the whole content of the file at `path`, behaving as writing
// into the file would: a file that cannot be opened for writing (read-only,
// a directory) fails with FileNotFoundException "path (reason)" and stays as
// it was. Otherwise the content goes to a temporary file of its own in the
// same folder, which takes the permission bits (and owner, where allowed) of
// the old file and then replaces it, so a save that fails or is killed at any
// moment leaves the old content whole; a failed save removes its temporary.
// A symbolic link is followed: its target is replaced, the link stays. A file
// with more than one hard link, or one whose folder cannot take a new file,
// is overwritten in place (the links stay; a failure there can leave it cut
// short). Any other failure is an IOException "path (reason)".
SaveMode saveFile(const std::string& path, std::string_view data);

}  // namespace zarnv2
