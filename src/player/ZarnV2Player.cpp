#include "player/ZarnV2Player.h"

namespace zarnv2 {

ZarnV2Player::ZarnV2Player(ZarnV2* parent) : parent(parent) {}

}  // namespace zarnv2
