/*
 * Gives three common file errors a fixed wording and copies strerror's text for any other number.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace zarnv2 {

std::string systemErrorText(int err) {
    switch (err) {
        case ENOENT: return "No such file or directory";
        case EACCES: return "Permission denied";
        case EISDIR: return "Is a directory";
        default: return std::strerror(err);
    }
}

}  // namespace zarnv2
