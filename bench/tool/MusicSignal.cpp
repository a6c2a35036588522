/*
 * Synthesises the signal sample by sample from rotating complex numbers. A chord starts whenever
 * the sample position reaches a multiple of 88200, position 0 included, so the oscillators are
 * filled before their first use. Position, phases and noise state persist between calls, so
 * successive requests continue one signal whatever their sizes.
 */
#include "MusicSignal.h"

#include <cmath>

namespace zarnv2::bench {

namespace {
constexpr int SAMPLE_RATE = 44100;
constexpr int CHORD_SAMPLES = 2 * SAMPLE_RATE;
constexpr double CHORDS[4][4] = {
    {220.0, 277.18, 329.63, 440.0},    // A
    {196.0, 246.94, 293.66, 392.0},    // G
    {174.61, 220.0, 261.63, 349.23},   // F
    {164.81, 207.65, 246.94, 329.63},  // E
};
}  // namespace

void MusicSignal::startChord() {
    chord_ = static_cast<int>((position_ / CHORD_SAMPLES) % 4);
    phase_.clear();
    step_.clear();
    for (const double note : CHORDS[chord_]) {
        for (int h = 1; h <= HARMONICS; ++h) {
            phase_.emplace_back(1.0, 0.0);
            step_.push_back(std::polar(1.0, 2 * M_PI * note * h / SAMPLE_RATE));
        }
    }
}

void MusicSignal::next(int n, int32_t* left, int32_t* right) {
    for (int i = 0; i < n; ++i, ++position_) {
        if (position_ % CHORD_SAMPLES == 0) startChord();
        double l = 0, r = 0;
        for (size_t k = 0; k < phase_.size(); ++k) {
            // Oscillators lie note by note: k = 4 is harmonic 2 of the second note.
            const int h = static_cast<int>(k % HARMONICS) + 1;
            const double a = 3000.0 / (h * h);
            l += a * phase_[k].imag();
            r += a * 0.7 * phase_[k].real();
            // Multiplying by a unit step advances the angle without a sine call per sample.
            phase_[k] *= step_[k];
        }
        noise_ = noise_ * 1664525u + 1013904223u;
        const double hiss = (static_cast<int32_t>(noise_) >> 22) / 2.0;  // about +-512
        left[i] = static_cast<int32_t>(l + hiss);
        right[i] = static_cast<int32_t>(r - hiss);
    }
}

}  // namespace zarnv2::bench
