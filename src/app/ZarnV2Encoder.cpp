#include "app/ZarnV2Encoder.h"

namespace zarnv2 {

ZarnV2Encoder::ZarnV2Encoder(ZarnV2* parent) : parent(parent) {}

}  // namespace zarnv2
