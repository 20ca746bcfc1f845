// A small processor for screen tests: the test sets its rings, display values, parameters and
// response curve directly, as the audio thread and a product would.
#pragma once

#include "MaveloProcessor.h"
#include "RecordingContext.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace mavelo::test
{
// The palette the screens are drawn with: P2 and P3 are easy to tell apart.
inline constexpr std::uint32_t testColours[6] = { 0xff102030, 0xff203040, 0xff35c8ff, 0xffff7a1a, 0xffeeeeee, 0xff302050 };

inline PluginSpec makeScreenSpec (int displayKind)
{
    PluginSpec s;
    s.name = "SCREENTEST";
    s.slug = "screentest";
    s.kind = "test";
    for (int i = 0; i < 6; ++i)
        s.colours[(size_t) i] = testColours[i];
    s.displayKind = displayKind;
    s.groups = { "MAIN" };
    return s;
}

class ScreenTestProcessor : public MaveloProcessor
{
public:
    explicit ScreenTestProcessor (const PluginSpec& s) : MaveloProcessor (s) {}

    void prepare (double, int) override {}
    void process (double**, int, int) override {}

    bool hasResponseCurve() const override { return response != nullptr; }
    double responseDb (double f) const override
    {
        responseCalls.push_back (f);
        return response != nullptr ? response (f) : 0.0;
    }
    std::vector<double> curveMarkers() const override { return markers; }

    // Appends n samples to the scope rings, as the processing frame does.
    void pushSamples (int n, const std::function<std::pair<float, float> (int)>& sample)
    {
        int w = scopeWrite.load();
        for (int i = 0; i < n; ++i)
        {
            auto [l, r] = sample (i);
            scopeL[w].store (l);
            scopeR[w].store (r);
            w = (w + 1) % scopeSize;
        }
        scopeWrite.store (w);
    }

    void setDisplayValues (std::initializer_list<float> values)
    {
        int i = 0;
        for (auto v : values)
            displayValues[i++].store (v);
    }

    void setParam (const juce::String& id, float value)
    {
        auto* p = apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setRate (double fs) { setRateAndBufferSizeDetails (fs, 512); }

    std::function<double (double)> response;
    std::vector<double> markers;
    mutable std::vector<double> responseCalls;
};

// A screen of type Screen on its own test processor, sized and ready to paint.
template <typename Screen>
struct ScreenRig
{
    explicit ScreenRig (PluginSpec s, int width = 400, int height = 240)
        : spec (std::move (s)), processor (std::make_unique<ScreenTestProcessor> (spec)),
          screen (std::make_unique<Screen> (*processor))
    {
        processor->setRate (48000.0);
        screen->setSize (width, height);
    }

    RecordingContext& record()
    {
        rec.clear();
        rec.record (*screen);
        return rec;
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, screen->getWidth(), screen->getHeight(), true);
        juce::Graphics g (image);
        screen->paintEntireComponent (g, true);
        return image;
    }

    PluginSpec spec; // outlives the processor
    std::unique_ptr<ScreenTestProcessor> processor;
    std::unique_ptr<Screen> screen;
    RecordingContext rec;
};

// Bounds of the lit pills drawn in a colour: drawPill's halo is the pill grown by 3.
inline std::vector<juce::Rectangle<float>> litPills (const RecordingContext& rec, juce::Colour colour)
{
    std::vector<juce::Rectangle<float>> result;
    for (auto* f : rec.fillsOfColour (colour.withAlpha ((juce::uint8) 0x73)))
        if (f->kind == RecordedFill::Kind::path)
            result.push_back (f->bounds.reduced (3.0f));
    return result;
}

inline bool finiteRect (juce::Rectangle<float> r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth())
           && std::isfinite (r.getHeight()) && r.getWidth() >= 0.0f && r.getHeight() >= 0.0f;
}

inline constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace mavelo::test
