/*
 * Carries saved settings into a window's objects. The constructor reads them and passes them to
 * apply, which sets the directory, bitrates, repeat mode and index before it fills the playlist.
 * The window's encoders, playlist and player must therefore exist before an IniReader is made.
 */
#include "app/IniReader.h"

#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/FrameLayout.h"
#include "codec/ZarnFile.h"
#include "jobs/Settings.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <QComboBox>

namespace zarnv2 {

namespace {

// A bitrate of the table selects its entry; none leaves the list as it is.
void selectBitrate(ZarnV2Encoder* encoder, const std::optional<int>& kbps) {
    // An empty kbps ends the loop before its first pass.
    for (size_t i = 0; kbps && i < frame::kBitrates.size(); ++i) {
        if (frame::kBitrates[i].kbps == *kbps) encoder->cob->setCurrentIndex(static_cast<int>(i));
    }
}

}  // namespace

IniReader::IniReader(ZarnV2* parent) {
    // With no settings to read, the window keeps the state it was built with.
    if (const std::optional<Settings> s = Settings::read()) apply(*s, parent);
}

void IniReader::apply(const Settings& s, ZarnV2* parent) {
    parent->setRoot(s.defaultDirectory);
    selectBitrate(parent->encoder1, s.bitrate1);
    selectBitrate(parent->encoder2, s.bitrate2);
    parent->pl->repeat->setState(static_cast<RepeatMode>(s.repeatMode));
    parent->player->currentIndex = s.currentIndex;
    // A playlist that is present but empty still enables the three buttons; an absent one leaves
    // them alone.
    if (s.playlist) {
        for (const std::string& path : *s.playlist) parent->pl->v.add(ZarnFile(File(path)));
        // Called after the index and the entries are set, so it finds both in place.
        parent->player->initLabel();
        parent->player->play->setEnabled(true);
        parent->player->last->setEnabled(true);
        parent->player->next->setEnabled(true);
    }
    parent->pl->repaintScroll();
}

}  // namespace zarnv2
