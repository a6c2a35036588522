/*
 * The decoder tab: choosing a file fills in the input, a description and the proposed output,
 * which startJob then hands to a DecodeThread. The pointer to that job is kept so that stopJob can
 * reach it.
 */
#include "app/ZarnV2Decoder.h"

#include "codec/ZarnFile.h"
#include "jobs/DecodeThread.h"
#include "platform/NumberText.h"
#include "ui/BarJobReport.h"

#include <QLabel>
#include <QPushButton>

namespace zarnv2 {

ZarnV2Decoder::ZarnV2Decoder(ZarnV2* parent) : JobTab(parent, "Decode") {
    decode = tabButton("Decode", false);
    sb = new JZarnBar3();
    layOut(decode, sb, nullptr);
}

ZarnV2Decoder::~ZarnV2Decoder() = default;

void ZarnV2Decoder::openFile() {
    const std::optional<File> chosen = choose("Open a ZarnV2 File", ZarnV2FileFilter());
    if (!chosen) return;
    const ZarnFile file(*chosen);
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
    // The search uses a lower-cased copy but the cut is made in the original, so the name keeps
    // its letter case: "/a/Song.ZARNV2" becomes "/a/Song.decoded.wav".
    const size_t cut = toLowerCase(inputPath).rfind(".zarnv2");
    return inputPath.substr(0, cut) + ".decoded.wav";  // npos keeps the whole path
}

void ZarnV2Decoder::startJob() { dt = DecodeThread::launch(report_, *f1, *f2); }

void ZarnV2Decoder::stopJob() {
    if (dt) dt->stop(0);
}

}  // namespace zarnv2
