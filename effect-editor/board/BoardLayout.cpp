/*
 * Turns a PluginSpec into board geometry in two stages. computeBoardLayout counts knobs and faders
 * per group and settles the row count, from which the board's fixed size follows.
 * computeBoardPlacement derives the same layout again and divides the actual width and height
 * among buttons, screen, meters, groups and controls. Both stages sort parameters through
 * isFaderParam and clampedGroup, so the counts always match the cells handed out. Nothing is kept
 * between calls.
 */
#include "board/BoardLayout.h"

#include <algorithm>

namespace mavelo
{
namespace
{
// The width share of group i: 70 per knob column, 60 per fader.
int groupUnits (const BoardLayout& layout, size_t i)
{
    // computeBoardLayout reads the sum as pixels, computeBoardPlacement only as a ratio. Three
    // knob columns and one fader give 270.
    return 70 * layout.columns[i] + 60 * layout.faderCount[i];
}
} // namespace

bool isFaderParam (const ParamSpec& p)
{
    return ! p.isChoice() && p.unit == "dB"
           && (p.name == "Gain" || p.name == "Output" || p.name == "Level");
}

int clampedGroup (const ParamSpec& p, int numGroups)
{
    // The inner max keeps the upper limit at 0 when there are no groups. With three groups, index
    // 5 lands in 2 and -1 in 0.
    return juce::jlimit (0, std::max (1, numGroups) - 1, p.group);
}

BoardLayout computeBoardLayout (const PluginSpec& spec)
{
    // A spec without groups still gets one, so every parameter has a valid index.
    const int n = std::max (1, spec.groups.size());

    BoardLayout layout;
    layout.knobCount.assign ((size_t) n, 0);
    layout.faderCount.assign ((size_t) n, 0);

    for (const auto& p : spec.params)
    {
        const auto g = (size_t) clampedGroup (p, n);
        if (isFaderParam (p))
            ++layout.faderCount[g];
        else
            ++layout.knobCount[g]; // choice parameters take a knob cell
    }

    for (int r = 1; r <= 3; ++r)
    {
        // Width and columns start afresh in each pass. Groups of 12 and 8 knobs need 52 + 848 +
        // 568 = 1468 px in one row but 52 + 428 + 288 = 768 in two, so the loop stops at 2.
        layout.rows = r;
        layout.columns.assign ((size_t) n, 0);
        layout.width = 28 + 12 * n;
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // Division rounded up: 7 knobs in 2 rows take (7 + 1) / 2 = 4 columns.
            layout.columns[i] = (layout.knobCount[i] + r - 1) / r;
            layout.width += groupUnits (layout, i) + 8;
        }
        if (layout.width <= 1280)
            break;
    }
    return layout;
}

int boardWidthFor (const BoardLayout& layout)
{
    return std::max (980, layout.width);
}

int boardHeightFor (const BoardLayout& layout)
{
    return layout.rows <= 1 ? 650 : (layout.rows == 2 ? 700 : 780);
}

BoardPlacement computeBoardPlacement (const PluginSpec& spec, int W, int H)
{
    BoardPlacement out;

    // Seven program buttons share the strip right of the "PRESETS" caption.
    {
        // At W = 980 each slot is 870 / 7 = 124 px, and its button 118 with 3 px free on either
        // side.
        const int a = W - 110;
        const int s = a / 7;
        int x = 90, left = a;
        for (auto& b : out.presetButtons)
        {
            const int w = std::min (left, s);
            b = { x + 3, 96, std::max (0, w - 6), 28 };
            x += w;
            left -= w;
        }
    }

    out.sprinkleButton = { W - 420, 12, 160, 48 };
    out.screenPanel = { 20, 134, W - 40, 230 };

    {
        // The input meter takes its width first, then the output meter, and the screen gets the
        // rest: at W = 980, 912 - 34 - 34 - 24 = 820 px.
        const int c = std::max (0, W - 68);
        const int m1 = std::min (34, c);
        const int m2 = std::min (34, c - m1);
        out.inMeterArea = { 34, 160, m1, 182 };
        out.outMeterArea = { 34 + c - m2, 160, m2, 182 };
        out.screen = { 34 + m1 + 12, 146, std::max (0, c - m1 - m2 - 24), 206 };
    }

    // Groups share the width in proportion to their units.
    const auto L = computeBoardLayout (spec);
    const int n = (int) L.columns.size();
    int S = 0;
    for (int i = 0; i < n; ++i)
        S += groupUnits (L, (size_t) i);

    // Pixels per unit after margins and gaps. Groups of 280 and 210 units at W = 980 get 928 /
    // 490, hence 530 and 397 px; truncation keeps the sum within the board.
    const float v = S > 0 ? (float) (W - 40 - 12 * (n - 1)) / (float) S : 0.0f;
    const int groupTop = out.screenPanel.getBottom() + 22;
    const int groupHeight = H - out.screenPanel.getBottom() - 56;
    {
        int x = 20;
        for (int i = 0; i < n; ++i)
        {
            const int w = (int) ((float) groupUnits (L, (size_t) i) * v);
            out.groupAreas.push_back ({ x, groupTop, w, groupHeight });
            x += w + 12;
        }
    }

    std::vector<int> knobsPlaced ((size_t) n, 0), fadersPlaced ((size_t) n, 0);
    out.controls.reserve (spec.params.size());

    for (const auto& p : spec.params)
    {
        const auto g = (size_t) clampedGroup (p, n);
        const auto& R = out.groupAreas[g];
        const int inner = std::max (0, R.getWidth() - 8);
        const int avail = std::max (0, R.getHeight() - 28);
        const int top = R.getY() + 14;

        const int cols = L.columns[g];
        const int faders = L.faderCount[g];
        const float share = (float) groupUnits (L, g);
        // The same units split the group inside: 300 px with two knob columns and one fader give
        // 210 for knobs and 90 for the fader.
        const int knobArea = share > 0.0f ? std::max (0, (int) ((float) inner * (float) (70 * cols) / share)) : 0;
        const int faderArea = std::max (0, inner - knobArea);

        const bool fader = isFaderParam (p);
        int x, y, cw, ch;
        if (fader)
        {
            const int f = fadersPlaced[g]++;
            cw = faderArea / std::max (1, faders);
            x = R.getX() + 4 + knobArea + f * cw;
            y = top;
            ch = avail;
        }
        else
        {
            // Groups that need fewer rows than the board has sit centred in their area.
            const int k = knobsPlaced[g]++;
            const int c = std::max (1, cols);
            cw = knobArea / c;
            const int rh = avail / L.rows;
            const int used = (L.knobCount[g] + cols - 1) / c;
            x = R.getX() + 4 + (k % c) * cw;
            // Cells fill left to right, then down. With 3 board rows, 4 knobs make 2 columns and
            // use 2 rows, so they move down by half a row.
            y = top + (k / c) * rh + ((L.rows - used) * rh) / 2;
            ch = rh;
        }

        ControlPlacement cp;
        const int lh = std::min (ch, 16);
        const int rest = ch - lh;
        const int y2 = y + lh;
        cp.label = { x, y, cw, lh };

        if (! p.isChoice())
        {
            // A knob is 78 to 124 px wide depending on the height left under its label, and never
            // wider than its cell.
            const int widest = fader ? 70 : std::max (98, std::min (rest, 144)) - 20;
            const int sw = std::min (widest, cw);
            cp.control = { x + (cw - sw) / 2, y2, sw, rest };
        }
        else
        {
            const int bw = std::min (cw, 90) - 6;
            cp.control = { x + (cw - bw) / 2, y2 + (rest - 30) / 2, bw, 30 };
        }
        out.controls.push_back (cp);
    }
    return out;
}
} // namespace mavelo
