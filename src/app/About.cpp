/*
 * Builds a widget whose whole content is one read-only text box showing a fixed text compiled into
 * the program. All the work is done in the constructor, and nothing is loaded or computed
 * afterwards.
 */
#include "app/About.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zarnv2 {

// The literals join into one string, so a line that lacks its own \n would run on into the next.
const char* const About::TEXT =
    "ZarnV2 Player / Encoder / Decoder, version 2.0, by the ZarnV2 developers\n"
    "Published 2026 by the ZarnV2 developers (contact: see the project's README)\n"
    "This program uses the following libraries:\n"
    "   -its own RIFF/WAVE writer for the WAV output, libsndfile for the WAV input\n"
    "   -FFTW for the Fourier transforms and complex numbers\n"
    "   -libmpg123 and the Plexo catalog code for the MP3 decoding\n"
    "   -the Pelmar library for the conversion between WAV data and bytes\n"
    "All encoding algorithms by the ZarnV2 developers\n"
    "The ZarnV2 format assumes encoding from Wave and MP3 files\n"
    "    but only CD-quality input files are allowed (44.1kHz 16bits\n"
    "    mono/stereo files) because other formats are not managed!\n"
    "The ZarnV2 format uses joint-stereo.\n"
    "The ZarnV2 format recommends monoprocessors faster than:\n"
    "   -700MHz for playing;\n"
    "   -3000MHz for encoding.\n"
    "Soon will come the next generation ZarnV3 format!";

About::About() {
    auto* layout = new QVBoxLayout(this);  // the text fills the centre
    layout->setContentsMargins(0, 0, 0, 0);
    resize(400, 200);
    ta = new QPlainTextEdit(QString::fromUtf8(TEXT));
    // Without wrapping, the line breaks and indents of TEXT stay as written, and a line wider than
    // the box brings up the horizontal scroll bar.
    ta->setLineWrapMode(QPlainTextEdit::NoWrap);
    ta->setReadOnly(true);
    ta->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ta->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box was made without a parent; the layout gives it to this widget, which then deletes
    // it.
    layout->addWidget(ta);
}

}  // namespace zarnv2
