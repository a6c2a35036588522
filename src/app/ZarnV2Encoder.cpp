/*
 * The encoder tab: a chosen file is checked, described and given a proposed output, and only then
 * can a job start. The bitrate list is locked while a job runs and released by idle. Its selection
 * is mirrored in an atomic, so that other threads need not touch the widget.
 */
#include "app/ZarnV2Encoder.h"

#include "app/ZarnV2.h"
#include "codec/Pelmar.h"
#include "jobs/EncodeThread.h"
#include "jobs/InputCheck.h"
#include "jobs/PelmarSampleCounts.h"
#include "platform/NumberText.h"
#include "ui/BarJobReport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zarnv2 {

namespace {

// minutes'ss of an input's sample count: the time text cut before its last '"'.
std::string duration(const File& f) {
    const std::string time = Pelmar::getStringTime(PelmarSampleCounts::getInputSampleNumber(f));
    return time.substr(0, time.rfind('"'));
}

}  // namespace

ZarnV2Encoder::ZarnV2Encoder(ZarnV2* parent) : JobTab(parent, "Encode") {
    encode = tabButton("Encode", false);
    cob = new QComboBox();
    // Entries are added in table order because a list index is used directly as an index into
    // kBitrates.
    for (const frame::Bitrate& b : frame::kBitrates) cob->addItem(b.entry);
    cob->setCurrentIndex(DEFAULT_BITRATE_INDEX);
    cob->setFixedSize(200, 50);
    cob->setEnabled(false);
    sb = new JZarnBar2();
    layOut(encode, sb, cob);
    connect(cob, &QComboBox::currentIndexChanged, this, [this](int index) { selected_ = index; });
}

ZarnV2Encoder::~ZarnV2Encoder() = default;

void ZarnV2Encoder::openFile() {
    const std::optional<File> chosen = choose("Open an Audio File", AudioFileFilter());
    if (!chosen) return;
    const File& file = *chosen;
    f1 = file;
    cob->setEnabled(true);
    // Input the encoder cannot take shows what it is instead of a duration.
    const std::optional<AudioFormat> format = InputCheck::formatOf(file);
    // A refusal needs a known format, so refused being true guarantees that *format below can be
    // read. With an unknown format the duration is tried instead, and its failure marks the file
    // invalid.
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
    // "/m/Take.MP3" gives "/m/Take.zarnv2", while "/m/take.ogg" holds no ".mp3" and gives none,
    // which leaves the Encode button disabled.
    if (cut == std::string::npos) return std::nullopt;
    return inputPath.substr(0, cut) + ".zarnv2";
}

const frame::Bitrate& ZarnV2Encoder::getSelectedBitrate() const {
    // With nothing selected the index is -1, which becomes a huge size_t, and at() throws instead
    // of reading outside the table.
    return frame::kBitrates.at(static_cast<size_t>(selected_.load()));
}

void ZarnV2Encoder::startJob() {
    cob->setEnabled(false);
    const int bitrate = frame::kBitrates.at(static_cast<size_t>(cob->currentIndex())).kbps;
    et = EncodeThread::launch(report_, *f1, *f2, bitrate);
}

void ZarnV2Encoder::stopJob() {
    if (et) et->stop(0);
}

// Undoes the lock set in startJob, after the base class has done its own part.
void ZarnV2Encoder::idle() {
    JobTab::idle();
    cob->setEnabled(true);
}

}  // namespace zarnv2
