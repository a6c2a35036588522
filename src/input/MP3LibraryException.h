#pragma once
// A failure inside the MPEG audio decoding library, with the library's own message.

#include "platform/Throwable.h"

namespace zarnv2 {

ZARNV2_DECLARE_EXCEPTION(MP3LibraryException, Exception);

}  // namespace zarnv2
