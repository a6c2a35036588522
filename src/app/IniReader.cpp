#include "app/IniReader.h"

namespace zarnv2 {

// The settings file is not read yet: the window starts with its built-in defaults.
IniReader::IniReader(ZarnV2*) {}

}  // namespace zarnv2
