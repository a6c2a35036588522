#include "app/ZarnV2.h"

#include "app/About.h"
#include "app/IniReader.h"
#include "app/IniWriter.h"
#include "app/ZarnV2Decoder.h"
#include "app/ZarnV2Encoder.h"
#include "platform/File.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Process.h"
#include "player/Playlist.h"
#include "player/ZarnV2Player.h"
#include "ui/OuterFrame.h"
#include "ui/ThrowableViewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zarnv2 {

ZarnV2::ZarnV2() : QWidget(nullptr) {
    setWindowTitle(QString(TITLE) + " - starting...");
    // Position and size are the outer frame's, title bar and borders included:
    // centred on the screen, 410 x 260 once the window manager has framed it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.width() / 2 - 205, screen.height() / 2 - 130);
    new OuterFrame(this, {410, 260});  // also makes it not resizable

    try {
        player = new ZarnV2Player(this);
        encoder1 = new ZarnV2Encoder(this);
        encoder2 = new ZarnV2Encoder(this);
        decoder = new ZarnV2Decoder(this);
        about = new About();
        pl = new Playlist(this);
        IniReader reader(this);
    } catch (...) {
        // A window that fails to build takes its parts with it: they refer back
        // to it (the playlist follows its position), so none may outlive it.
        delete pl;
        delete about;
        delete decoder;
        delete encoder2;
        delete encoder1;
        delete player;
        throw;
    }

    tp = new QTabWidget();
    tp->addTab(player, "Player");
    tp->addTab(encoder1, "Encoder #1");
    tp->addTab(encoder2, "Encoder #2");
    tp->addTab(decoder, "Decoder");
    tp->addTab(about, "About");
    tp->setCurrentIndex(0);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(tp);

    show();
    IniWriter::startAutosave(this);
    listening_ = true;
    setWindowTitle(TITLE);
}

int ZarnV2::main(const std::vector<std::string>& args) {
    int n = 1;
    bool readable = true;
    if (!args.empty()) {
        try {
            n = parseInt(args[0]);
        } catch (const NumberFormatException&) {
            readable = false;
            n = 1;
        }
    }
    if (readable && n <= 0) return 0;
    int built = 0;
    for (int i = 0; i < n; ++i) {
        try {
            new ZarnV2();  // lives as long as the process
            ++built;
        } catch (...) {
            ThrowableViewer::display(std::current_exception());
        }
    }
    return built;
}

void ZarnV2::closeEvent(QCloseEvent* event) {
    event->ignore();  // the window itself never closes; windowClosing ends the process
    if (listening_) windowClosing();
}

void ZarnV2::windowClosing() {
    try {
        IniWriter(this).save();
    } catch (...) {
        ThrowableViewer::display(std::current_exception());
    }
    exitProcess(0);
}

std::optional<std::string> ZarnV2::getRoot() const {
    std::lock_guard<std::mutex> lock(rootLock_);
    return root_;
}

void ZarnV2::setRoot(std::optional<std::string> r) {
    std::lock_guard<std::mutex> lock(rootLock_);
    root_ = std::move(r);
}

}  // namespace zarnv2
