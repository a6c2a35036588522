#pragma once
// The ZarnV2 frame: nbOctets(bitrate) bytes, fields written by BitWriter
// (bytes filled from their most significant bit, each field least
// significant bit first), no alignment anywhere.
//
//   +------------------------- channel 0 (mid) -------------------------+
//   | band 0 | band 1 | band 2 | band 3 | band 4 | band 5 |
//   +------------------------- channel 1 (side) ------------------------+
//   | band 0 | band 1 | band 2 | band 3 | band 4 | band 5 | 0 ... 0 pad |
//   +--------------------------------------------------------------------+
//   (all records together take at most nbBitsPerFrame(bitrate) bits)
//
// Band record, F = the band's index width, R = the value width:
//
//   count n   [F]       coefficients coded, 0 .. the band's bin count
//   -- only when n > 0:
//   R - 4     [3]       R is 4 .. 11 (the encoder writes 4 .. 7)
//   maximum   [8]       code of the band maximum, 129 .. 239 from the encoder
//   n entries, ascending index:
//     bands 0-3:  index [F] | real code [R] | imaginary code [R]
//     bands 4-5:  index [F] | signed magnitude code [R]
//
//   band  first bin  last bin   F    stored per coefficient
//    0        0         14      4    real and imaginary part
//    1       15         29      4    real and imaginary part
//    2       30         60      5    real and imaginary part
//    3       61        123      6    real and imaginary part
//    4      124        250      7    signed magnitude
//    5      251       cut-1     F5   signed magnitude
//
//   bitrate   64  96 128 160 192 256 320 384 512
//   cut      256 290 325 360 395 465 512 512 512
//   F5         3   6   7   7   8   8   9   9   9
//   R          4   5   6   7   7   7   7   7   7
//
// A code q of B bits stands for ((q - h) / (h - 1))^3 with h = 2^(B-1),
// times the band maximum M; the maximum's own code stands for that cube
// times 50000000. A band whose maximum codes as 128 (M = 0) is always empty.
// The decoder rebuilds a magnitude v as (|v| / sqrt 2, v / sqrt 2).

#include "platform/Throwable.h"

namespace zarnv2 {

ZARNV2_DECLARE_EXCEPTION(EOBFException, IOException);

namespace frame {

constexpr int kBands = 6;
constexpr int kChannels = 2;

struct Band {
    int first;           // first bin
    int indexBits;       // F (band 5: depends on the bitrate)
    bool magnitudeOnly;  // one signed magnitude per entry
};

constexpr Band kBand[kBands] = {{0, 4, false}, {15, 4, false}, {30, 5, false},
                                {61, 6, false}, {124, 7, true}, {251, 0, true}};

constexpr int kResolutionBits = 3;  // the R - 4 field
constexpr int kHeaderExtraBits = kResolutionBits + 8;  // resolution and maximum of a non-empty band
constexpr float kMaximumScale = 50000000.0f;

}  // namespace frame

}  // namespace zarnv2
