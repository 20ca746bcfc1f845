/*
 * Draws the board from shownEstimate and statusText, which the timer fills; nothing here changes
 * them. paint() works from back to front: background and decorations, titles and status, the
 * screen with its result list, the chroma wheel, the tuning panel, and last the gloss and bezel.
 * The helpers share no layout object, so paintScreen and paintResults agree only through matching
 * constants. Some positions follow the component's width and height while others are fixed pixels
 * chosen for the 920 by 620 board, so a change of size or of one rectangle has to be carried
 * through its neighbours by hand.
 */
#include "ZoravelBoard.h"

#include "look/PaintHelpers.h"

#include <cmath>

namespace mavelo
{
namespace
{
constexpr float corner = 34.0f;
constexpr float pi = juce::MathConstants<float>::pi;

juce::Colour palette (int i) { return juce::Colour (zoravelPalette[(size_t) i]); }

// Position as fractions of the board's width and height, with the size in plain pixels. The first
// bubble lands near (575, 332) on a 920 by 620 board and would keep its 7.64 size on a larger one.
struct Spot { float fx, fy, size; };

constexpr Spot bubbles[] = {
    { 0.6249f, 0.5354f, 7.64f }, { 0.7229f, 0.4029f, 8.69f }, { 0.3704f, 0.7115f, 10.90f },
    { 0.8301f, 0.0115f, 6.88f }, { 0.6742f, 0.0055f, 5.53f }, { 0.5210f, 0.1682f, 10.71f },
    { 0.2284f, 0.2928f, 8.80f }, { 0.3472f, 0.2739f, 13.84f }, { 0.4675f, 0.2722f, 10.29f },
    { 0.8958f, 0.6326f, 6.68f }, { 0.4086f, 0.0670f, 15.87f }, { 0.1744f, 0.7398f, 7.92f },
    { 0.2896f, 0.6376f, 16.54f }, { 0.5189f, 0.3098f, 10.62f },
};

constexpr Spot sparkles[] = {
    { 0.6732f, 0.2405f, 6.13f }, { 0.3325f, 0.2905f, 4.05f }, { 0.0673f, 0.5798f, 7.57f },
    { 0.7402f, 0.3647f, 5.78f }, { 0.3934f, 0.5168f, 4.28f }, { 0.5662f, 0.7744f, 8.29f },
    { 0.1339f, 0.1544f, 4.96f }, { 0.9890f, 0.8054f, 3.34f }, { 0.2024f, 0.5504f, 8.71f },
    { 0.2869f, 0.3673f, 3.48f },
};

juce::Path roundedBox (juce::Rectangle<float> r, float c)
{
    juce::Path p;
    p.addRoundedRectangle (r, c);
    return p;
}

void text (juce::Graphics& g, juce::Colour colour, float height, const juce::String& t,
           juce::Rectangle<float> box, juce::Justification j)
{
    g.setColour (colour);
    g.setFont (makeRoundedFont (height));
    g.drawText (t, box, j, true);
}

// Builds a top-to-bottom gradient from a list that must not be empty. The first and last stops
// supply the end colours and their positions are ignored, so they should be written as 0.0 and
// 1.0; only the stops between them are added by position.
juce::ColourGradient vertical (float y0, float y1, std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    juce::ColourGradient grad (juce::Colour (stops.begin()->second), 0.0f, y0,
                               juce::Colour ((stops.end() - 1)->second), 0.0f, y1, false);
    for (auto it = stops.begin() + 1; it + 1 < stops.end(); ++it)
        grad.addColour (it->first, juce::Colour (it->second));
    return grad;
}
} // namespace

void ZoravelBoard::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto board = juce::Rectangle<float> (0.0f, 0.0f, W, H);
    // This clip stays in force for the whole paint, helpers included, so nothing is drawn outside
    // the rounded corners.
    g.reduceClipRegion (roundedBox (board, corner));

    // Two-tone background.
    const juce::Colour wash (0xfffff2f8);
    g.setColour (palette (0).interpolatedWith (wash, 0.3f));
    g.fillRect (board);
    g.setColour (palette (1).interpolatedWith (wash, 0.3f));
    g.fillRect (W / 2.0f, 0.0f, W / 2.0f, H);

    // Dot screen in the right 220 pixels. The dots never overlap, so one path of all of them
    // paints the same pixels as one fill each, at a fraction of the cost under the rounded clip.
    juce::Path dots;
    for (float y = 0.0f; y < H; y += 14.0f)
        for (float x = W - 220.0f; x < W; x += 14.0f)
        {
            // The diameter grows from 1 at the left edge of the band towards 6 at the right: 112
            // pixels in, it is 1 + 5 * 112 / 220, about 3.5. Staying below the 14 pixel spacing is
            // what keeps the dots apart.
            const float d = 1.0f + 5.0f * (x - (W - 220.0f)) / 220.0f;
            dots.addEllipse (x - d / 2.0f, y - d / 2.0f, d, d);
        }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.fillPath (dots);

    // Ribbon.
    juce::Path ribbon;
    // The curve starts and ends 10 pixels beyond the sides, so its round caps fall outside the
    // clip. The two segments meet at the bottom centre, 30 pixels above the edge.
    ribbon.startNewSubPath (-10.0f, 40.0f);
    ribbon.cubicTo (260.0f, -40.0f, 200.0f, H + 60.0f, W / 2.0f, H - 30.0f);
    ribbon.cubicTo (W / 2.0f + 200.0f, H - 120.0f, W - 120.0f, 200.0f, W + 10.0f, 60.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
    g.strokePath (ribbon, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Corner decorations.
    const juce::Colour pink (0xffff2d95);
    drawGooglyEye (g, pink, { W - 96.0f, 34.0f }, 30.0f);
    drawGooglyEye (g, pink, { W - 36.0f, 30.0f }, 30.0f);
    drawStar (g, palette (3), { W - 280.0f, 78.0f }, 14.0f, 0.3f);
    drawStar (g, juce::Colours::white, { W - 300.0f, 22.0f }, 9.0f, 0.1f);
    drawBead (g, pink, { W - 150.0f, 76.0f }, 9.0f);

    for (const auto& b : bubbles)
        drawSoapBubble (g, { b.fx * W, b.fy * H }, b.size);
    for (size_t i = 0; i < std::size (sparkles); ++i)
        drawSparkle (g, i % 2 == 0 ? palette (3) : juce::Colours::white,
                     { sparkles[i].fx * W, sparkles[i].fy * H }, sparkles[i].size);

    // Title, tag, tagline, badge, row caption.
    drawCandyText (g, "ZORAVEL", palette (2), juce::Justification::centredLeft, { 20.0f, 6.0f, 520.0f, 62.0f }, 50.0f);
    const juce::Rectangle<float> tag (22.0f, 66.0f, 190.0f, 20.0f);
    drawPill (g, juce::Colour (0xff1b1030), tag);
    text (g, juce::Colours::white, 12.0f, "AUTOMATIC KEY FINDER", tag, juce::Justification::centred);
    text (g, palette (4), 13.0f, "press the zoravel, play your track, read the key", { 224.0f, 66.0f, 420.0f, 20.0f },
          juce::Justification::centredLeft);
    const juce::Rectangle<float> badge (W - 250.0f, 18.0f, 120.0f, 36.0f);
    drawPill (g, pink, badge);
    text (g, juce::Colours::white, 20.0f, "MAVELO", badge, juce::Justification::centred);
    text (g, palette (4), 12.0f, "PRESETS", { 20.0f, 96.0f, 70.0f, 28.0f }, juce::Justification::centredLeft);

    // Status under the listen button.
    g.setColour (palette (4));
    g.setFont (makeRoundedFont (15.0f));
    // The box is centred on x = 174, the same as the listen button (44 + 260 / 2), and starts 10
    // pixels below it. Fitted text wraps to two lines, which leaves room for long file names.
    g.drawFittedText (statusText, { 24, 410, 300, 40 }, juce::Justification::centred, 2);

    // The screen has to come before the results, since its glass is filled over the area where the
    // list is written.
    paintScreen (g);
    paintResults (g);
    paintChromaWheel (g);
    paintTuning (g);

    text (g, palette (4).withAlpha ((juce::uint8) 0xcc), 11.0f,
          "MAVELO v0.2  |  free  |  chroma + Krumhansl-Kessler / Temperley / Albrecht-Shanahan profiles  |  about ZORAVEL",
          { 46.0f, H - 32.0f, W - 92.0f, 23.0f }, juce::Justification::centredLeft);

    // Painted last so that the gloss and frame lie over the artwork; child components are still
    // drawn on top, because JUCE paints them after their parent.
    paintGlossAndBezel (g);
}

void ZoravelBoard::paintScreen (juce::Graphics& g)
{
    // Leaves 346 pixels on the left and 20 on the right: 920 - 366 = 554, so the frame ends at x =
    // 900. The dark shape below is the same box moved down 5 pixels, filled first as its shadow.
    const float S = (float) getWidth() - 366.0f;
    g.setColour (juce::Colour (0x40000000));
    g.fillRoundedRectangle (346.0f, 145.0f, S, 300.0f, 18.0f);

    const juce::Rectangle<float> body (346.0f, 140.0f, S, 300.0f);
    // The close stops at 0.48 and 0.52 put the light-to-dark change into 12 of the 300 pixels,
    // which reads as a metallic edge across the middle.
    g.setGradientFill (vertical (140.0f, 440.0f, { { 0.0, 0xfff2faff }, { 0.48, 0xffc3d6ec }, { 0.52, 0xff9fb6d2 },
                                                   { 0.8, 0xffd5e4f5 }, { 1.0, 0xff7f95b3 } }));
    g.fillRoundedRectangle (body, 18.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (body, 18.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (348.5f, 142.5f, S - 5.0f, 295.0f, 16.0f, 1.0f);

    const juce::Colour pink (0xffff2d95);
    for (auto c : { juce::Point<float> (357.0f, 151.0f), juce::Point<float> (346.0f + S - 11.0f, 151.0f),
                    juce::Point<float> (357.0f, 429.0f), juce::Point<float> (346.0f + S - 11.0f, 429.0f) })
        drawBead (g, pink, c, 4.0f);

    // Inset 14 pixels from the frame on each side, hence the 28 taken from both width and height.
    // paintResults places its list inside this rectangle.
    const juce::Rectangle<float> glass (360.0f, 154.0f, S - 28.0f, 272.0f);
    g.setGradientFill (juce::ColourGradient (palette (5).brighter (0.25f), 0.0f, 154.0f,
                                             palette (5).darker (0.4f), 0.0f, 426.0f, false));
    g.fillRoundedRectangle (glass, 8.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (glass, 8.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillRoundedRectangle (363.0f, 157.0f, S - 34.0f, 0.22f * 272.0f, 6.0f);
}

void ZoravelBoard::paintResults (juce::Graphics& g)
{
    // The list keeps 14 pixels clear of the glass at left and right: at 920 wide it is 498 across,
    // from x = 374 to 872.
    const float Lw = (float) getWidth() - 366.0f - 56.0f;
    const juce::Rectangle<float> list (374.0f, 164.0f, Lw, 252.0f);

    // Below one second of analysed audio the candidates are withheld even if some exist, and a
    // prompt takes their place; exactly 1.0 already shows the list.
    if (shownEstimate.candidates.empty() || shownEstimate.seconds < 1.0)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.setFont (makeRoundedFont (18.0f));
        const juce::String prompt = processor.listening.load()
                                        ? "listening... play at least a few bars"
                                        : "Press the zoravel and play your track,\nor drop an audio file here.";
        g.drawFittedText (prompt, { 374, 164, juce::roundToInt (Lw), 252 }, juce::Justification::centred, 3);
        return;
    }

    const juce::Colour pink (0xffff2d95);
    // At most five rows, in stored order. The first gets the larger name and pink accents, so the
    // candidates need to arrive best first.
    const size_t rows = std::min<size_t> (5, shownEstimate.candidates.size());
    for (size_t i = 0; i < rows; ++i)
    {
        const auto& key = shownEstimate.candidates[i];
        const bool first = i == 0;
        // Five rows of 50.4 fill the 252 pixel list. Each holds a 42.4 high item with 4 pixels
        // above and below, so the last one ends at 412, inside the list's bottom at 416.
        const float top = 164.0f + 50.4f * (float) i + 4.0f;
        const float right = list.getRight();
        float x = list.getX();

        const juce::Rectangle<float> rank (x, top, 42.4f, 42.4f);
        drawPill (g, first ? pink : juce::Colour (0xff3a5a2a), rank);
        text (g, juce::Colours::white, 16.0f, juce::String ((int) i + 1), rank, juce::Justification::centred);
        x += 42.4f + 12.0f;

        const float nameWidth = std::min (190.0f, std::max (0.0f, right - x));
        // Wrapped into 0 to 11 before it indexes the name tables, in the same way as keyWheelCode,
        // so the name and the code refer to the same pitch class.
        const int tonic = ((key.tonic % 12) + 12) % 12;
        const juce::String name = key.minor ? juce::String (minorKeyNames[(size_t) tonic]) + " minor"
                                            : juce::String (majorKeyNames[(size_t) tonic]) + " major";
        text (g, juce::Colours::white, first ? 28.0f : 21.0f, name, { x, top, nameWidth, 42.4f },
              juce::Justification::centredLeft);
        x += nameWidth;

        const juce::Rectangle<float> code (x + 2.0f, top + 9.2f, 48.0f, 24.0f);
        drawPill (g, juce::Colour (0xffffd400), code);
        text (g, juce::Colour (0xff1b1030), 13.0f, keyWheelCode (key), code, juce::Justification::centred);
        x += 52.0f + 12.0f;

        // The bar takes what the fixed columns leave: at full width x has reached 682.4, so T is
        // 189.6. The clamp to zero keeps a narrow board from producing a negative width.
        const float T = std::max (0.0f, right - x);
        const juce::Rectangle<float> track (x, top + 11.2f, T, 20.0f);
        g.setColour (juce::Colour (0x80000000));
        g.fillRoundedRectangle (track, 10.0f);
        const float p = (float) key.probability;
        // The fill is never shorter than its 20 pixel height, so the pill keeps its round ends. A
        // probability of 0.4 fills about 76 pixels, while anything under roughly 0.105 looks
        // equally short and is told apart by the printed percentage.
        drawPill (g, first ? pink : juce::Colour (0xff8fe02a), { x, track.getY(), std::max (20.0f, p * T), 20.0f });
        text (g, juce::Colours::white, 13.0f, juce::String (100.0 * key.probability, 1) + "%",
              { x + 10.0f, track.getY(), std::max (0.0f, T - 20.0f), 20.0f }, juce::Justification::centredRight);
    }
}

void ZoravelBoard::paintChromaWheel (juce::Graphics& g)
{
    // The tiny starting value keeps the division below defined when the chroma is all zero; the
    // dots then show at their smallest and faintest.
    double m = 1.0e-9;
    for (double v : shownEstimate.chroma)
        m = std::max (m, v);

    for (int i = 0; i < 12; ++i)
    {
        // Steps round the circle in fifths and must match fifthsLabels. At i = 3 the pitch class
        // is 9 and the angle 0, so A sits at the right; subtracting pi / 2 puts C at the top, and
        // y growing downwards makes the order clockwise.
        const int pitchClass = (7 * i) % 12;
        const float v = (float) (shownEstimate.chroma[(size_t) pitchClass] / m);
        const float a = (float) i * 2.0f * pi / 12.0f - pi / 2.0f;
        const juce::Point<float> c (170.0f + 52.0f * std::cos (a), 530.0f + 52.0f * std::sin (a));
        // Values are relative to the strongest pitch class, which gets radius 22 and full opacity;
        // a value of 0 still gets radius 9 and opacity 0.35, so its label keeps a backing.
        const float radius = 9.0f + 13.0f * v;
        const auto dot = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);
        g.setColour (juce::Colour::fromHSV ((float) i / 12.0f, 0.75f, 1.0f, 0.35f + 0.65f * v));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::black);
        g.drawEllipse (dot, 1.5f);
        text (g, juce::Colours::black, 11.0f, fifthsLabels[(size_t) i], { c.x - 15.0f, c.y - 7.0f, 30.0f, 14.0f },
              juce::Justification::centred);
    }
    drawGooglyEye (g, juce::Colour (0xffff2d95), { 170.0f, 530.0f }, 22.0f);
}

void ZoravelBoard::paintTuning (juce::Graphics& g)
{
    drawGlassPanel (g, juce::Colour (0xffff2d95), { 300.0f, 470.0f, 300.0f, 120.0f }, 16.0f);
    const double cents = shownEstimate.cents;
    // There are 1200 cents to an octave, so the offset is an exponent of 2: +10 cents gives 440 *
    // 2^(10 / 1200), shown as 442.5 Hz. The plus sign is added by hand, for zero too, as number
    // formatting supplies only the minus.
    const double a4 = 440.0 * std::pow (2.0, cents / 1200.0);
    text (g, palette (4), 14.0f,
          "TUNING  A4 = " + juce::String (a4, 1) + " Hz  (" + (cents >= 0.0 ? "+" : "") + juce::String (cents) + " c)",
          { 312.0f, 478.0f, 276.0f, 22.0f }, juce::Justification::centredLeft);
    g.setColour (palette (4));
    g.setFont (makeRoundedFont (12.0f));
    g.drawFittedText ("Drop a WAV / AIFF / FLAC / MP3 / M4A here to analyse a whole file. In your DAW: put ZORAVEL "
                      "on a track or the stereo out, press the zoravel, hit play.",
                      { 312, 504, 276, 78 }, juce::Justification::topLeft, 5);
}

void ZoravelBoard::paintGlossAndBezel (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Rectangle<float> board (0.0f, 0.0f, W, H);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedBox (board, corner));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x52), 0.0f, 0.0f,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0x00), 0.0f, 34.0f, false));
        g.fillRect (0.0f, 0.0f, W, 34.0f);
        // Nine rings form an inner shadow that fades from 0.198 to 0.022 opacity. They are 1.8
        // wide but 1.6 apart, so they overlap slightly and leave no gaps. The bezel then covers
        // the outer 8 pixels, and the rings further in remain as shading.
        for (int j = 1; j <= 9; ++j)
        {
            const float inset = 1.6f * (float) j - 0.8f;
            g.setColour (juce::Colours::black.withAlpha (0.22f * (1.0f - (float) j / 10.0f)));
            g.drawRoundedRectangle (board.reduced (inset), 35.6f - 1.6f * (float) j, 1.8f);
        }
    }

    juce::Path bezel;
    bezel.addRoundedRectangle (board, corner);
    bezel.addRoundedRectangle (8.0f, 8.0f, W - 16.0f, H - 16.0f, 26.0f);
    // Even-odd filling leaves the inner rectangle open. With non-zero winding both rectangles
    // would count as filled, and the bezel would cover the whole board.
    bezel.setUsingNonZeroWinding (false);
    g.setGradientFill (vertical (0.0f, H, { { 0.0, 0xfff6fbff }, { 0.25, 0xffd9e8f7 }, { 0.5, 0xffb5cbe4 },
                                            { 0.52, 0xff8ea8c8 }, { 0.8, 0xffcfe0f2 }, { 1.0, 0xff6f86a6 } }));
    g.fillPath (bezel);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.drawRoundedRectangle (1.5f, 1.5f, W - 3.0f, H - 3.0f, 33.0f, 1.2f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (8.0f, 8.0f, W - 16.0f, H - 16.0f, 26.0f, 1.5f);
    g.drawRoundedRectangle (board, corner, 1.5f);
    for (auto c : { juce::Point<float> (19.0f, 19.0f), juce::Point<float> (W - 19.0f, 19.0f),
                    juce::Point<float> (19.0f, H - 19.0f), juce::Point<float> (W - 19.0f, H - 19.0f) })
        drawBead (g, juce::Colour (0xffc3d6ec), c, 3.5f);
}

} // namespace mavelo
