#pragma once

#include <string>

namespace zarnv2 {

// The text of a system error number as file errors show it after the file's
// name: "ZarnV2.ini (Permission denied)". The common ones do not follow the
// user's language, so messages read the same everywhere.
std::string systemErrorText(int err);

}  // namespace zarnv2
