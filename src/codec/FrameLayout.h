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
//   (cut, F5 and R per bitrate: the table kBitrates below)
//
// A code q of B bits stands for ((q - h) / (h - 1))^3 with h = 2^(B-1),
// times the band maximum M; the maximum's own code stands for that cube
// times 50000000. A band whose maximum codes as 128 (M = 0) is always empty.
// The decoder rebuilds a magnitude v as (|v| / sqrt 2, v / sqrt 2).

#include "codec/ZarnV2Format.h"
#include "platform/Throwable.h"

#include <array>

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

// The nine bitrates a file may have, with what each fixes of its frames.
// R = 0 stands for each band's own resolution (ZarnV2Format::tempResIntLow
// for band 0, tempResIntHigh for bands 1 to 5).
struct Bitrate {
    int kbps;           // kilobits (1024 bits) per second, as the header holds it
    int cut;            // one past the last codable bin
    int bandFiveBits;   // F5, the index width of band 5
    int valueBits;      // R of every band, or 0
    const char* entry;  // the encoder tabs' list entry; it starts with kbps and "kbps"
    int bitsPerFrame;   // the budget of the band records, nbBitsPerFrame(kbps)
    int bytesPerFrame;  // the frame's length, nbOctets(kbps)
};

constexpr Bitrate bitrateRow(int kbps, int cut, int bandFiveBits, int valueBits, const char* entry) {
    return {kbps, cut, bandFiveBits, valueBits, entry, ZarnV2Format::nbBitsPerFrame(kbps), ZarnV2Format::nbOctets(kbps)};
}

// clang-format off
inline constexpr std::array<Bitrate, 9> kBitrates = {
    //         kbps cut  F5 R  entry
    bitrateRow( 64, 256, 3, 4, "64kbps (1/22)"),
    bitrateRow( 96, 290, 6, 5, "96kbps (1/14.7)"),
    bitrateRow(128, 325, 7, 6, "128kbps (1/11)"),
    bitrateRow(160, 360, 7, 0, "160kbps (1/8.8)"),
    bitrateRow(192, 395, 8, 0, "192kbps (1/7.3)"),
    bitrateRow(256, 465, 8, 0, "256kbps (1/5.5)"),
    bitrateRow(320, 512, 9, 0, "320kbps (1/4.4)"),
    bitrateRow(384, 512, 9, 0, "384kbps (1/3.7)"),
    bitrateRow(512, 512, 9, 0, "512kbps (1/2.8)"),
};
// clang-format on

// The row of a bitrate; nullptr for one outside the nine.
constexpr const Bitrate* findBitrate(int kbps) {
    for (const Bitrate& b : kBitrates) {
        if (b.kbps == kbps) return &b;
    }
    return nullptr;
}

// The layout of a bitrate's frames. A bitrate outside the nine (which only
// code past the header check can have) is laid out as the widest: all 512
// bins, F5 = 9, each band's own resolution; its sizes are not in the row.
constexpr const Bitrate& layoutOf(int kbps) {
    const Bitrate* b = findBitrate(kbps);
    return b != nullptr ? *b : kBitrates.back();
}

}  // namespace frame

}  // namespace zarnv2
