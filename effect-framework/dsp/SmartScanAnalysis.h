#pragma once

// Condenses a smart-scan capture into one record that the products' smart-scan mappings
// read. Pure functions: they allocate their own tables and share nothing.

#include <array>

namespace mavelo
{

struct SmartScanResult
{
    static constexpr int numBands = 48;

    // Mean power of the mid signal in 48 logarithmic bands from 20 Hz to 20 kHz;
    // band b covers smartScanBandEdge (b) to smartScanBandEdge (b + 1).
    std::array<double, numBands> bands {};
    double seconds = 0.0;        // capture length, s
    double levelDb = -100.0;     // energy mean of the active frame levels, dBFS
    double p10Db = -100.0;       // percentiles of the active frame levels, dBFS
    double p50Db = -100.0;
    double p95Db = -100.0;
    double noiseDb = -100.0;     // noise floor estimate, dBFS
    double crestDb = 12.0;       // mean frame peak-to-level ratio, dB
    double correlation = 1.0;    // left/right correlation, -1..1
    double sideMidDb = -60.0;    // side energy relative to mid energy, dB
    double sibilanceDb = -100.0; // 90th percentile of the sibilance band level, dBFS
    double sibilanceHz = 6390.0; // centre of the most prominent band in 4.5..8 kHz
    bool valid = false;          // at least one frame passed the -70 dB gate
};

// Analyses numSamples samples of both channels at sampleRate. Fewer than 4096 samples, a
// sample rate that is not finite and positive, null channels or a capture whose frames all
// lie below the gate give the default, invalid result.
SmartScanResult analyseCapture (const float* left, const float* right, int numSamples, double sampleRate);

// The level in dB a product compares a level at freqHz with: the mean level of the octaves
// around 125, 250, 500, 1000 and 2000 Hz, less 3 dB per octave above 2 kHz.
double octaveBandReference (const double* bands, double freqHz);
double octaveBandReference (const std::array<double, SmartScanResult::numBands>& bands, double freqHz);

// Edge i (0..48) of the analysis bands: 20 x 1000^(i / 48) Hz.
double smartScanBandEdge (int edgeIndex);
// Geometric centre of band b: sqrt (lower edge x upper edge).
double smartScanBandCentre (int band);
// Power of the bands inside the window lowHz..highHz, each band counted by the logarithmic
// fraction of it inside the window; 0 when highHz is not above lowHz.
double smartScanWindowPower (const double* bands, double lowHz, double highHz);

} // namespace mavelo
