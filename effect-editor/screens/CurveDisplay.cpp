/*
 * Shows a live spectrum behind a product's response curve, markers and meters. A tick turns the
 * latest block of scope samples into band levels with a fast fall-back, and painting reads those
 * levels from bandDb with no lock here, so both belong on the same thread. The grid is painted
 * separately, and the full paint draws it itself when the frame hasn't. Both painting methods work
 * out the same margins and the same logarithmic 20 Hz to 20 kHz axis, so a change to one has to be
 * made in the other.
 */
#include "CurveDisplay.h"

#include "dsp/ComplexFft.h"
#include "look/PaintHelpers.h"

#include <cmath>
#include <complex>
#include <vector>

namespace mavelo
{
namespace
{
const juce::Colour white (0xffffffff);
const juce::Colour black (0xff000000);
constexpr double twoPi = 6.283185307179586;
// The natural logarithm of 20000 / 20. Dividing ln (f / 20) by it gives 0 at 20 Hz and 1 at 20
// kHz.
constexpr double ln1000 = 6.907755278982137;

// Each thread that ticks a curve screen keeps one transform; the tables are built once.
const ComplexFft& threadFft()
{
    // One object per thread means no lock is needed around it, and screens ticking on the same
    // thread share its tables.
    thread_local ComplexFft fft (CurveDisplay::fftOrder);
    return fft;
}

// Guards the logarithm in xOf: zero, negative, infinite and NaN frequencies have no place on the
// axis. The -1 that stands for an absent marker fails here too.
bool usableFrequency (double f) { return std::isfinite (f) && f > 0.0; }
} // namespace

// The transform buffer is sized once here, so a tick can refill it without allocating.
CurveDisplay::CurveDisplay (MaveloProcessor& processorToShow)
    : ScreenView (processorToShow), fftData ((size_t) fftSize)
{
    bandDb.fill (startLevel);
}

// Windows the block, transforms it, then keeps the strongest bin of each band. Levels rise at once
// and fall by decayPerTick, so the speed of the fall depends on how often this is called.
void CurveDisplay::tick()
{
    const auto& fft = threadFft();

    // Read once, so the whole block is taken relative to one position even if writing goes on
    // during the loop. The relaxed order promises nothing about the samples themselves.
    const int w = processor.scopeWrite.load (std::memory_order_relaxed);

    // The Hann window, computed once for every curve screen.
    static const std::vector<double> window = []
    {
        std::vector<double> hann ((size_t) fftSize);
        // The weight is 0 at both ends and close to 1 in the middle, which keeps a loud tone from
        // smearing over distant bands.
        for (int k = 0; k < fftSize; ++k)
            hann[(size_t) k] = 0.5 - 0.5 * std::cos (twoPi * k / (fftSize - 1));
        return hann;
    }();

    auto& data = fftData;
    for (int k = 0; k < fftSize; ++k)
    {
        const int index = scopeRingIndex (w, fftSize, k);
        const float mid = scopeSampleL (index) + scopeSampleR (index);
        // Half the sum of both channels, so equal signals keep their level and opposite ones
        // cancel.
        data[(size_t) k] = { 0.5 * (double) mid * window[(size_t) k], 0.0 };
    }

    // Works in place: from here on data holds frequency bins, not samples.
    fft.transform (data.data(), false);

    const double fs = sampleRateOr (48000.0);
    for (int b = 0; b < numBands; ++b)
    {
        // Band edges are spaced by equal ratios: 20 Hz at b = 0, about 632 Hz halfway and 20 kHz
        // at the end.
        const double f0 = 20.0 * std::pow (1000.0, b / (double) numBands);
        const double f1 = 20.0 * std::pow (1000.0, (b + 1) / (double) numBands);
        const int k0 = (int) (f0 / fs * fftSize);
        // Low bands can be narrower than a bin, so each asks for at least one bin and neighbours
        // may share it. The cap at fftSize / 2 leaves bands above half the sample rate empty, and
        // they read as the floor.
        const int k1 = juce::jmin (fftSize / 2, juce::jmax (k0 + 1, (int) (f1 / fs * fftSize)));
        double m = 0.0;
        for (int k = juce::jmax (0, k0); k < k1; ++k)
            m = juce::jmax (m, std::abs (data[(size_t) k]));
        // A full-scale sine on a bin centre peaks at about fftSize / 4 after the Hann window, so
        // the factor 4 / fftSize brings it to 0 dB. The 1e-12 floor stops at -240 dB and avoids
        // the logarithm of zero.
        auto level = (float) (20.0 * std::log10 (juce::jmax (1e-12, 4.0 * m / fftSize)));
        if (! std::isfinite (level)) // samples so large that the transform overflowed
            level = -240.0f;
        bandDb[(size_t) b] = juce::jmax (bandDb[(size_t) b] - decayPerTick, level);
    }
}

// Draws what doesn't depend on the signal: the background from ScreenView, the grid and its
// labels. The plot keeps 10 pixels free at the sides and 16 above and below.
void CurveDisplay::paintStill (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    const auto pw = juce::jmax (0.0f, W - 20.0f);
    const auto ph = juce::jmax (0.0f, H - 32.0f);
    const auto yB = 16.0f + ph;
    // On a plot 300 wide, 200 Hz gives ln 10 / ln 1000 = 1/3 and lands at x = 110.
    auto xOf = [pw] (double f) { return (float) (10.0 + pw * std::log (f / 20.0) / ln1000); };
    const auto half = ph / 2.0f;
    const auto yc = 16.0f + half;

    ScreenView::paintStill (g);
    g.setFont (makeRoundedFont (10.0f));

    // Frequency grid.
    const double gridFrequencies[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    for (auto f : gridFrequencies)
    {
        // Whole coordinates keep the one pixel line from being spread over two columns.
        const auto x = std::trunc (xOf (f));
        if (ph > 0.0f)
        {
            g.setColour (white.withAlpha ((juce::uint8) 0x14));
            g.fillRect (juce::Rectangle<float> (x, 16.0f, 1.0f, ph));
        }
        const auto label = f >= 1000.0 ? juce::String ((int) (f / 1000.0)) + "k" : juce::String ((int) f);
        g.setColour (white.withAlpha ((juce::uint8) 0x59));
        g.drawText (label, juce::Rectangle<float> (x - 14.0f, std::trunc (yB), 28.0f, 14.0f), juce::Justification::centred, true);
    }

    // Level grid of the response scale: -24, -12, 0, +12, +24 dB.
    if (pw > 0.0f)
    {
        // The first number is the distance below the centre, so 24 is the -24 dB line. The 0 dB
        // line gets a higher alpha to stand out.
        const std::pair<float, juce::uint8> levels[] = { { 24.0f, 0x0f }, { 12.0f, 0x0f }, { 0.0f, 0x29 }, { -12.0f, 0x0f }, { -24.0f, 0x0f } };
        for (auto [dbBelow, alpha] : levels)
        {
            g.setColour (white.withAlpha (alpha));
            // Half the plot stands for 27 dB: with half = 135, the 12 dB line lies 60 pixels from
            // the centre.
            g.fillRect (juce::Rectangle<float> (10.0f, std::trunc (yc + dbBelow * half / 27.0f), pw, 1.0f));
        }
    }

    // The 3-6-9 anchors at 396, 639 and 963 Hz.
    const std::pair<float, const char*> anchors[] = { { 0.43222174f, "3" }, { 0.50149029f, "6" }, { 0.56086540f, "9" } };
    for (auto [fraction, label] : anchors)
    {
        // The fractions are already logarithmic positions, such as ln (396 / 20) / ln 1000 =
        // 0.4322, so they must be recomputed if the axis range changes.
        const auto x = std::trunc (10.0f + fraction * pw);
        if (ph > 0.0f)
        {
            g.setColour (juce::Colour (0x40ffd400));
            g.fillRect (juce::Rectangle<float> (x, 16.0f, 1.0f, ph));
        }
        g.setColour (juce::Colour (anchorYellow));
        g.drawText (label, juce::Rectangle<float> (x - 6.0f, 2.0f, 12.0f, 12.0f), juce::Justification::centred, true);
    }
}

// Paints from back to front: grid, analyser, reduction bars, markers, published curve, response,
// then decoration and meter chips.
void CurveDisplay::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    const auto& spec = *processor.spec;
    const auto p2 = paletteColour (2);
    const auto p3 = paletteColour (3);

    const auto pw = juce::jmax (0.0f, W - 20.0f);
    auto ph = juce::jmax (0.0f, H - 32.0f);
    const auto yB = 16.0f + ph;
    auto xOf = [pw] (double f) { return (float) (10.0 + pw * std::log (f / 20.0) / ln1000); };
    // Analyser scale: -96 dB lies on the bottom edge, 0 dB on the top, -48 dB halfway. ph is
    // captured by value, so this scale keeps the full plot height.
    auto yA = [yB, ph] (float v) { return yB - (juce::jlimit (-96.0f, 0.0f, v) + 96.0f) / 96.0f * ph; };
    auto half = ph / 2.0f;
    auto yc = 16.0f + half;
    // Captures half and yc by reference, so it follows them when they are reduced further down for
    // the label. Values are clamped to 27 dB either way to stay inside the plot.
    auto yR = [&half, &yc] (double v) { return yc - (float) juce::jlimit (-27.0, 27.0, v) * half / 27.0f; };

    // Painting the grid a second time would make its translucent lines stronger.
    if (! isStillDrawnByFrame())
        paintStill (g);
    g.setFont (makeRoundedFont (10.0f));

    // Analyser fill (nothing to fill on a plot without height).
    if (ph > 0.0f)
    {
        juce::Path analyser;
        analyser.startNewSubPath (10.0f, yB);
        for (int b = 0; b < numBands; ++b)
            analyser.lineTo (10.0f + b * pw / numBands, yA (bandDb[(size_t) b]));
        analyser.lineTo (10.0f + pw, yB);
        analyser.closeSubPath();
        g.setGradientFill (juce::ColourGradient (p2.withAlpha ((juce::uint8) 0x8c), 0.0f, 16.0f,
                                                 p2.withAlpha ((juce::uint8) 0x0d), 0.0f, yB, false));
        g.fillPath (analyser);
    }

    const auto markers = processor.curveMarkers();
    auto markerAt = [&markers] (int i) { return i >= 0 && i < (int) markers.size() ? markers[(size_t) i] : -1.0; };

    // Gain-reduction bars hanging from the 0 dB line, one per band between the markers.
    for (int i = 0; i < juce::jmin (spec.bandMeterCount, MaveloProcessor::numDisplayValues); ++i)
    {
        // Markers at 200 and 2000 Hz make three bands: 20 to 200, 200 to 2000 and 2000 to 20000. A
        // fourth would get -1 as its lower edge and be skipped.
        const double lower = i == 0 ? 20.0 : markerAt (i - 1);
        const double upper = i < (int) markers.size() ? markerAt (i) : 20000.0;
        if (! usableFrequency (lower) || ! usableFrequency (upper))
            continue; // a band without its lower marker has no place on the axis
        const auto xLow = xOf (lower), xHigh = xOf (upper);
        const auto r = juce::jlimit (0.0f, 24.0f, displayValue (i));
        // One pixel is left free on both sides to separate neighbours. With half = 135, a 6 dB
        // reduction hangs 30 pixels down.
        const juce::Rectangle<float> bar (xLow + 1.0f, yc, xHigh - xLow - 2.0f, r * half / 27.0f);
        // Coinciding or reversed markers give a width of zero or less, and no reduction gives no
        // height.
        if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
        {
            g.setColour (p3.withAlpha ((juce::uint8) 0x59));
            g.fillRect (bar);
        }
    }

    // Products with numbered markers show them as handles on the response curve instead.
    if (! spec.numberedMarkers)
    {
        const float dashes[] = { 4.0f, 4.0f };
        g.setColour (white.withAlpha ((juce::uint8) 0x99));
        for (auto f : markers)
            if (usableFrequency (f))
                g.drawDashedLine ({ xOf (f), 16.0f, xOf (f), yB }, dashes, 2, 1.2f);
    }

    // The product's published curve (the noise suppressor's noise print).
    if (processor.displayCurveReady.load (std::memory_order_relaxed))
    {
        juce::Path curve;
        curve.startNewSubPath (10.0f, yA (curvePoint (0)));
        // Points are spread evenly over the width, with point 127 on the right edge, so the
        // divisor has to follow displayCurveSize.
        for (int j = 1; j < MaveloProcessor::displayCurveSize; ++j)
            curve.lineTo (10.0f + j * pw / 127.0f, yA (curvePoint (j)));
        g.setColour (white);
        g.strokePath (curve, juce::PathStrokeType (2.0f));

        const auto labelH = juce::jmin (ph, 14.0f);
        g.setFont (makeRoundedFont (11.0f));
        g.drawText ("NOISE FLOOR",
                    juce::Rectangle<float> (10.0f, (float) juce::roundToInt (yB - labelH),
                                            (float) juce::roundToInt (juce::jmin (pw, 100.0f)), (float) juce::roundToInt (labelH)),
                    juce::Justification::left, true);

        // The response curve keeps clear of the label.
        ph -= labelH;
        // yR sees the new values from here on: with a plot height of 200 and a 14 pixel label,
        // half goes from 100 to 93 and the zero line from 116 to 109.
        half = ph / 2.0f;
        yc = 16.0f + half;
    }

    // The product's response; an empty plot has no frequency steps to draw.
    if (processor.hasResponseCurve() && pw > 0.0f)
    {
        // Stays just below half the sample rate. At 32 kHz the limit is 15680 Hz, and the curve
        // stays level beyond it.
        const double nyq = 0.49 * sampleRateOr (48000.0);
        juce::Path response;
        const int last = (int) pw;
        for (int i = 0; i <= last; i += 2)
        {
            // The inverse of xOf: the column's position is turned back into a frequency. Steps of
            // two pixels halve the number of responseDb calls.
            const double f = juce::jmin (nyq, 20.0 * std::pow (1000.0, i / (double) pw));
            const juce::Point<float> point (10.0f + i, yR (finiteOrZero (processor.responseDb (f))));
            if (i == 0)
                response.startNewSubPath (point);
            else
                response.lineTo (point);
        }
        // The wide translucent stroke goes first and forms a glow around the thin white line.
        g.setColour (p3.withAlpha ((juce::uint8) 0x59));
        g.strokePath (response, juce::PathStrokeType (7.0f));
        g.setColour (white);
        g.strokePath (response, juce::PathStrokeType (2.2f));

        if (spec.numberedMarkers)
        {
            g.setFont (makeRoundedFont (9.0f));
            for (size_t j = 0; j < markers.size(); ++j)
            {
                const auto f = markers[j];
                if (! usableFrequency (f))
                    continue;
                // Centred on the response at the marker's frequency, so the handle rides on the
                // curve.
                const juce::Rectangle<float> handle (xOf (f) - 7.0f, yR (finiteOrZero (processor.responseDb (f))) - 7.0f, 14.0f, 14.0f);
                drawPill (g, p2, true, handle);
                g.setColour (white);
                // The number is the marker's place in the list, so skipping an unusable one
                // doesn't renumber the rest.
                g.drawText (juce::String ((int) j + 1), handle, juce::Justification::centred, true);
            }
        }
    }

    // Decoration: a glow and two sparkles in the top right corner.
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 0x59), W - 30.0f, 34.0f,
                                             white.withAlpha ((juce::uint8) 0x00), W - 30.0f + 26.0f, 34.0f, true));
    g.fillEllipse (W - 30.0f - 26.0f, 34.0f - 26.0f, 52.0f, 52.0f);
    drawSparkle (g, white, { W - 30.0f, 34.0f }, 12.0f);
    drawSparkle (g, juce::Colour (0xff00d4ff), { W - 64.0f, 56.0f }, 5.0f);

    // Meter chips: label, two spaces, value.
    const int n = spec.meterLabels.size();
    // Also protects the division by n below.
    if (n > 0)
    {
        g.setFont (makeRoundedFont (11.0f));
        const auto usable = juce::jmax (0.0f, W - 24.0f);
        const auto inset = juce::jmin (usable, 16.0f);
        const auto rowH = juce::jmin (juce::jmax (0.0f, H - 12.0f), 18.0f);
        // Chips share the width equally up to 118 pixels each: at W = 400, four chips get 90, of
        // which 84 are painted.
        const auto chip = juce::jmax (0.0f, juce::jmin (usable - inset, juce::jmin ((W - 40.0f) / (float) n, 118.0f)));
        auto x = 12.0f + inset;
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> box (x + 3.0f, 6.0f, juce::jmax (0.0f, chip - 6.0f), rowH);
            g.setColour (black.withAlpha ((juce::uint8) 0x80));
            g.fillRoundedRectangle (box, 8.0f);
            auto label = spec.meterLabels[i];
            // label is a copy, so adding the value leaves the shared spec untouched. Labels beyond
            // the available display values are shown without a number.
            if (i < MaveloProcessor::numDisplayValues)
                label << "  " << juce::String ((double) displayValue (i), 1);
            g.setColour (white);
            g.drawText (label, box, juce::Justification::centred, true);
            x += chip;
        }
    }
}
} // namespace mavelo
