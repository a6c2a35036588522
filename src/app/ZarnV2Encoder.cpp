#include "app/ZarnV2Encoder.h"

#include "app/BarJobReport.h"
#include "app/BorderPanel.h"
#include "app/EncodeThread.h"
#include "app/InputCheck.h"
#include "app/ZarnV2.h"
#include "codec/Pelmar.h"
#include "codec/ZarnFile.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace zarnv2 {

namespace {

QScrollArea* labelPane(QLabel* label) {
    auto* pane = new QScrollArea();
    pane->setWidget(label);
    pane->setWidgetResizable(true);
    pane->setFixedSize(300, 50);
    return pane;
}

QPushButton* tabButton(const char* text, bool enabled) {
    auto* b = new QPushButton(text);
    b->setFixedSize(100, 50);
    b->setEnabled(enabled);
    return b;
}

// minutes'ss of an input's sample count: the time text cut before its last '"'.
std::string duration(const File& f) {
    const std::string time = Pelmar::getStringTime(ZarnV2::getInputSampleNumber(f));
    return time.substr(0, time.rfind('"'));
}

}  // namespace

ZarnV2Encoder::ZarnV2Encoder(ZarnV2* parent) : parent(parent) {
    l1 = new QLabel("No file loaded...");
    l2 = new QLabel("");
    sp1 = labelPane(l1);
    sp2 = labelPane(l2);
    open = tabButton("Open...", true);
    save = tabButton("Save...", false);
    encode = tabButton("Encode", false);
    cob = new QComboBox();
    for (const char* entry : BITRATES) cob->addItem(entry);
    cob->setCurrentIndex(DEFAULT_BITRATE_INDEX);
    cob->setFixedSize(200, 50);
    cob->setEnabled(false);
    sb = new JZarnBar2();
    sb->setFixedSize(300, 50);

    p1 = westEast(new QWidget(), sp1, open);
    p2 = westEast(new QWidget(), sp2, save);
    p3 = westEast(new QWidget(), cob, nullptr);
    p4 = westEast(new QWidget(), sb, encode);
    p5 = northSouth(new QWidget(), p1, p2);
    p6 = northSouth(new QWidget(), p3, p4);
    northSouth(this, p5, p6);
    resize(400, 200);

    for (QPushButton* b : {open, save, encode}) {
        connect(b, &QPushButton::clicked, this, [this, b] { actionPerformed(b); });
    }
    connect(cob, &QComboBox::currentIndexChanged, this, [this](int index) { selected_ = index; });
    report_ = std::make_shared<BarJobReport>(this, sb, [this] { idle(); });
}

ZarnV2Encoder::~ZarnV2Encoder() = default;

void ZarnV2Encoder::actionPerformed(QObject* source) {
    if (source == open) {
        openFile();
    } else if (source == encode) {
        // The press acts on the text the button has now.
        if (encode->text() == "Encode") {
            startEncoding();
        } else if (encode->text() == "Cancel" && et) {
            et->stop(0);
        }
    }
    // "Save..." does nothing: it is never enabled.
}

void ZarnV2Encoder::openFile() {
    const std::vector<File> chosen = FileChooser::open(
        {this, "Open an Audio File", parent->getRoot(), AudioFileFilter(), false}, FileChooser::Kept::Folder);
    if (chosen.empty()) return;
    const File& file = chosen.front();
    parent->setRoot(ZarnFile(file).getDirectory());
    f1 = file;
    cob->setEnabled(true);
    // Input the encoder cannot take shows what it is instead of a duration.
    const std::optional<AudioFormat> format = InputCheck::formatOf(file);
    const bool refused = format && InputCheck::refusal(file, *format);
    std::string text = file.getPath();
    try {
        text += refused ? " (cannot be encoded: " + InputCheck::describe(*format) + ")" : " (" + duration(file) + ")";
    } catch (const std::exception&) {
        text += " (invalid file)";
    }
    l1->setText(QString::fromStdString(text));
    // Without a proposal there is nothing to encode into: "Encode" waits for a usable file.
    const std::optional<std::string> proposal = proposeOutput(file.getPath());
    f2 = proposal ? std::optional<File>(File(*proposal)) : std::nullopt;
    l2->setText(QString::fromStdString(proposal.value_or("")));
    encode->setEnabled(f2.has_value() && !refused);
}

std::optional<std::string> ZarnV2Encoder::proposeOutput(const std::string& inputPath) {
    const File input(inputPath);
    const std::string marker = ZarnV2::getExtension(&input) == "wav" ? ".wav" : ".mp3";
    const size_t cut = toLowerCase(inputPath).rfind(marker);
    if (cut == std::string::npos) return std::nullopt;
    return inputPath.substr(0, cut) + ".zarnv2";
}

int ZarnV2Encoder::bitrateOf(const std::string& entry) { return parseInt(entry.substr(0, entry.rfind("kbps"))); }

std::string ZarnV2Encoder::getSelectedEntry() const { return BITRATES.at(static_cast<size_t>(selected_.load())); }

void ZarnV2Encoder::startEncoding() {
    open->setEnabled(false);
    save->setEnabled(false);
    cob->setEnabled(false);
    encode->setText("Cancel");
    const int bitrate = bitrateOf(cob->currentText().toStdString());
    et = EncodeThread::launch(report_, *f1, *f2, bitrate);
}

void ZarnV2Encoder::idle() {
    open->setEnabled(true);
    cob->setEnabled(true);
    encode->setText("Encode");
    sb->setVal(0);
}

}  // namespace zarnv2
