#pragma once
// What the player's classes see of the main window they belong to, which
// each of them keeps as `parent`: the player tab and the playlist dialog
// reach each other through it, the dialog's chooser shares its default
// directory, and the dialog stays docked under it.

#include <QPoint>

#include <optional>
#include <string>

namespace zarnv2 {

class Playlist;
class ZarnV2Player;

class PlayerParent {
public:
    // Each set once its object is built; used only after the window is.
    ZarnV2Player* player = nullptr;
    Playlist* pl = nullptr;

    // The default directory of every file chooser of the window; any thread.
    virtual std::optional<std::string> getRoot() const = 0;
    virtual void setRoot(std::optional<std::string> r) = 0;
    // The top left corner of the window's outer frame on the screen.
    virtual QPoint framePosition() const = 0;

protected:
    PlayerParent() = default;
    ~PlayerParent() = default;
};

}  // namespace zarnv2
