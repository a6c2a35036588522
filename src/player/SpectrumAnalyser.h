#pragma once
// The magnitude spectrum of one block as a filled outline, 100 x 50 pixels.
// The player tab keeps one but never shows or feeds it.

#include "codec/Complex.h"
#include "codec/Pelmar.h"

#include <QWidget>

#include <mutex>
#include <vector>

namespace zarnv2 {

class SpectrumAnalyser : public QWidget {
    Q_OBJECT
public:
    SpectrumAnalyser();
    QSize sizeHint() const override { return {100, 50}; }

    // Any thread: the forward transform of the block replaces the spectrum,
    // then a repaint is asked for. A length that is not a power of two fails
    // and keeps the spectrum.
    void update(const SampleRow& samples);
    void reset();

    std::vector<Complex> spectrum() const;
    // The outline's points: (100, 50), (0, 50), then one per bin of the lower half.
    static QPolygon outline(const std::vector<Complex>& c);
    // sqrt(re^2 + im^2) without overflow.
    static double magnitude(const Complex& z);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex lock_;
    std::vector<Complex> c;
};

}  // namespace zarnv2
