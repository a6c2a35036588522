#pragma once

#include "platform/Throwable.h"

namespace zarnv2 {

// A file that the MPEG audio probe cannot make sense of.
ZARNV2_DECLARE_EXCEPTION(MPEGProbeException, Exception);

}  // namespace zarnv2
