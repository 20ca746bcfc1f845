#pragma once

#include "engine/ChromaAnalyser.h"

#include <array>
#include <vector>

namespace mavelo
{

using Chroma = std::array<double, 12>;

// One of the 24 keys.
struct KeyCandidate
{
    int tonic = 0;              // pitch class, 0 = C ... 11 = B
    bool minor = false;
    double score = 0.0;         // mean correlation with the three profiles of its mode
    double probability = 0.0;   // softmax share, the 24 sum to 1
};

struct KeyEstimate
{
    std::vector<KeyCandidate> candidates; // 24, by descending score
    Chroma chroma {};                     // C to B, sums to 1 (all 0 when nothing was heard)
    double cents = 0.0;                   // tuning against A = 440 Hz, -50 to +50
    double seconds = 0.0;                 // analysed time
};

// Rows: Krumhansl-Kessler major, minor; Temperley major, minor; Albrecht-Shanahan major, minor.
// Index 0 is the tonic, then upwards in semitones.
extern const std::array<Chroma, 6> keyProfiles;

// Tuning of the accumulated energy in cents: the circular mean of the sub-semitone positions.
double tuningCents (const ChromaAnalyser& analyser) noexcept;

// The 12-bin chroma after tuning correction and bass weighting, summing to 1 (or all 0).
Chroma foldChroma (const ChromaAnalyser& analyser) noexcept;

// Pearson correlation of the chroma, rotated so that tonic meets index 0, with the profile;
// 0 when either is constant.
double profileCorrelation (const Chroma& chroma, const Chroma& profile, int tonic) noexcept;

// Ranks the 24 keys by their mean correlation with the mode's three profiles. Equal scores
// keep the candidate order C major to B major, then C minor to B minor.
KeyEstimate estimateKey (const ChromaAnalyser& analyser);

} // namespace mavelo
