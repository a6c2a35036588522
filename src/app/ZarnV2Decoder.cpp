#include "app/ZarnV2Decoder.h"

#include "app/BarJobReport.h"
#include "app/BorderPanel.h"
#include "app/DecodeThread.h"
#include "app/ZarnV2.h"
#include "codec/ZarnFile.h"
#include "platform/NumberText.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace zarnv2 {

namespace {

QScrollArea* scrollPane(QLabel* label) {
    auto* pane = new QScrollArea();
    pane->setWidget(label);
    pane->setWidgetResizable(true);
    pane->setFixedSize(300, 50);
    return pane;
}

QPushButton* button(const char* text, bool enabled) {
    auto* b = new QPushButton(text);
    b->setFixedSize(100, 50);
    b->setEnabled(enabled);
    return b;
}

}  // namespace

ZarnV2Decoder::ZarnV2Decoder(ZarnV2* parent) : parent(parent) {
    l1 = new QLabel("No file loaded...");
    l2 = new QLabel("");
    sp1 = scrollPane(l1);
    sp2 = scrollPane(l2);
    open = button("Open...", true);
    save = button("Save...", false);
    decode = button("Decode", false);
    sb = new JZarnBar3();
    sb->setFixedSize(300, 50);

    p1 = westEast(new QWidget(), sp1, open);
    p2 = westEast(new QWidget(), sp2, save);
    p3 = new QWidget();
    p4 = westEast(new QWidget(), sb, decode);
    p5 = northSouth(new QWidget(), p1, p2);
    p6 = northSouth(new QWidget(), p3, p4);
    northSouth(this, p5, p6);
    resize(400, 200);

    for (QPushButton* b : {open, save, decode}) {
        connect(b, &QPushButton::clicked, this, [this, b] { actionPerformed(b); });
    }
    report_ = std::make_shared<BarJobReport>(this, sb, [this] { idle(); });
}

ZarnV2Decoder::~ZarnV2Decoder() = default;

void ZarnV2Decoder::actionPerformed(QObject* source) {
    if (source == open) {
        openFile();
    } else if (source == decode) {
        // The press acts on the text the button has now.
        if (decode->text() == "Decode") {
            startDecoding();
        } else if (decode->text() == "Cancel" && dt) {
            dt->stop(0);
        }
    }
    // "Save..." does nothing: it is never enabled.
}

void ZarnV2Decoder::openFile() {
    const std::vector<File> chosen = FileChooser::open(
        {this, "Open a ZarnV2 File", parent->getRoot(), ZarnV2FileFilter(), false}, FileChooser::Kept::Folder);
    if (chosen.empty()) return;
    const ZarnFile file(chosen.front());
    parent->setRoot(file.getDirectory());
    f1 = file;
    decode->setEnabled(true);
    std::string text = file.getPath();
    try {
        text += " " + ZarnFile::describe(file);
    } catch (const std::exception&) {
        text += " (invalid file)";
    }
    l1->setText(QString::fromStdString(text));
    f2 = File(proposeOutput(file.getPath()));
    l2->setText(QString::fromStdString(f2->getPath()));
}

std::string ZarnV2Decoder::proposeOutput(const std::string& inputPath) {
    const size_t cut = toLowerCase(inputPath).rfind(".zarnv2");
    return inputPath.substr(0, cut) + ".decoded.wav";  // npos keeps the whole path
}

void ZarnV2Decoder::startDecoding() {
    open->setEnabled(false);
    save->setEnabled(false);
    decode->setText("Cancel");
    dt = DecodeThread::launch(report_, *f1, *f2);
}

void ZarnV2Decoder::idle() {
    open->setEnabled(true);
    decode->setText("Decode");
    sb->setVal(0);
}

}  // namespace zarnv2
