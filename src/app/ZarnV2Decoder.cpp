#include "app/ZarnV2Decoder.h"

namespace zarnv2 {

ZarnV2Decoder::ZarnV2Decoder(ZarnV2* parent) : parent(parent) {}

}  // namespace zarnv2
