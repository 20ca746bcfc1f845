// A product's process hook against a straightforward reference implementation of the same
// signal path: both fed the same signal in calls of uneven sizes, sample by sample within an
// allowance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace mavelo::test
{
// Sets parameters by id, in their own units, as a host would.
template <typename Processor, typename Values>
void setParameters (Processor& processor, const Values& values)
{
    for (const auto& [id, v] : values)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }
}

// Runs product.process and reference.process on copies of the signal in calls that cycle through
// host-sized and uneven lengths; afterCall () runs after each pair of calls (meter checks). Every
// sample must agree within allowance + 1e-12 of its size; the first five that do not are
// reported. Returns the largest difference.
template <typename Product, typename Reference, typename AfterCall>
double compareWithReference (Product& product, Reference& reference, const std::vector<double> (&signal)[2],
                             int channels, double allowance, AfterCall&& afterCall)
{
    static constexpr int callSizes[] = { 512, 512, 1, 7, 300, 513, 256, 255, 1024 };
    std::vector<double> got[2] = { signal[0], signal[1] };
    std::vector<double> want[2] = { signal[0], signal[1] };
    const int length = (int) got[0].size();

    int call = 0;
    for (int pos = 0; pos < length; ++call)
    {
        const int n = std::min (callSizes[call % (int) std::size (callSizes)], length - pos);
        double* g[2] = { got[0].data() + pos, got[1].data() + pos };
        double* w[2] = { want[0].data() + pos, want[1].data() + pos };
        product.process (g, channels, n);
        reference.process (w, channels, n);
        afterCall();
        pos += n;
    }

    int failures = 0;
    double largest = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double a = got[c][(size_t) i], b = want[c][(size_t) i];
            largest = std::max (largest, std::abs (a - b));
            if (! (std::abs (a - b) <= allowance + 1.0e-12 * std::abs (b)) && failures++ < 5)
                ADD_FAILURE() << "channel " << c << ", sample " << i << ": " << a << " instead of " << b;
        }

    double power = 0.0;
    for (double x : got[0])
        power += x * x;
    EXPECT_GT (std::sqrt (power / std::max (1, length)), 0.01) << "the product fell silent";
    return largest;
}

// A difference as a test property: std::to_string's six decimals would show 0.000000.
inline std::string differenceText (double difference)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3g", difference);
    return text;
}
} // namespace mavelo::test
