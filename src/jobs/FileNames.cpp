/*
 * Takes the text after a path's last dot, directories included: "/a.b/Song" gives "b/song", "x."
 * gives an empty string.
 */
#include "jobs/FileNames.h"

#include "platform/File.h"
#include "platform/NumberText.h"

namespace zarnv2 {

std::string FileNames::getExtension(const File* f) {
    if (f == nullptr) return "";
    const std::string& path = f->getPath();
    const size_t dot = path.rfind('.');
    return toLowerCase(dot == std::string::npos ? path : path.substr(dot + 1));
}

}  // namespace zarnv2
