#include "player/Playlist.h"

namespace zarnv2 {

Playlist::Playlist(ZarnV2* parent) : QDialog(nullptr), parent(parent) {}

}  // namespace zarnv2
