/*
 * Turns a block of samples into a spectrum and paints its magnitudes as a filled shape. The
 * transform runs before the lock is taken, so painting waits only for the swap and a failed
 * transform leaves the old spectrum.
 */
#include "player/SpectrumAnalyser.h"

#include "codec/ZarnV2Format.h"
#include "platform/Numbers.h"
#include "ui/GuiThread.h"

#include <QPainter>

#include <cmath>

namespace zarnv2 {

SpectrumAnalyser::SpectrumAnalyser() : c(ZarnV2Format::tailleBloc, Complex{0.0, 0.0}) { resize(100, 50); }

void SpectrumAnalyser::update(const SampleRow& samples) {
    std::vector<Complex> next = Pelmar::FFT(samples);
    {
        std::lock_guard<std::mutex> lock(lock_);
        c = std::move(next);
    }
    onGui(this, [this] { QWidget::update(); });
}

void SpectrumAnalyser::reset() { update(SampleRow(ZarnV2Format::tailleBloc, 0)); }

std::vector<Complex> SpectrumAnalyser::spectrum() const {
    std::lock_guard<std::mutex> lock(lock_);
    return c;
}

// Scaling by the larger part avoids squaring big values: for 3 and 4, r is 0.75 and the result 4 *
// 1.25 = 5. Zero returns early to avoid 0 / 0.
double SpectrumAnalyser::magnitude(const Complex& z) {
    const double a = std::max(std::fabs(z.re), std::fabs(z.im));
    const double b = std::min(std::fabs(z.re), std::fabs(z.im));
    if (a == 0.0) return 0.0;
    const double r = b / a;
    return a * std::sqrt(1.0 + r * r);
}

QPolygon SpectrumAnalyser::outline(const std::vector<Complex>& c) {
    QPolygon p;
    p << QPoint(100, 50) << QPoint(0, 50);
    const size_t half = c.size() / 2;
    for (size_t i = 0; i < half; ++i) {
        // The first eighth of a block's bins fills the 100 pixels; later ones fall to the right
        // and are clipped.
        const int x = toInt((static_cast<double>(i) * 100.0) / (ZarnV2Format::tailleBloc / 8));
        const int y = 50 - toInt(magnitude(c[i]) / 2500.0);
        p << QPoint(x, y);
    }
    return p;
}

void SpectrumAnalyser::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.eraseRect(0, 0, 100, 50);
    g.setPen(Qt::NoPen);
    g.setBrush(palette().windowText());  // the colour a painter on this widget starts with
    g.drawPolygon(outline(spectrum()));
}

}  // namespace zarnv2
