// The key detector's processBlock at 48 kHz stereo in 512-sample blocks, listening and not
// (ns per sample frame), and the dropped-file analysis of a five-minute stereo M4A.

#include "FileAnalysis.h"
#include "Zoravel.h"

#include "BlockBench.h"

#include <chrono>
#include <thread>

namespace
{
void processBlock (benchmark::State& state, mavelo::bench::Signal signal)
{
    mavelo::Zoravel z;
    z.prepareToPlay (48000.0, 512);
    z.listening = state.range (0) != 0;
    juce::AudioBuffer<float> programme (2, 48000 * 4);
    mavelo::bench::fillTonesAndNoise (programme, [] (int) { return 1.0f; });
    mavelo::bench::runProcessBlock (state, z, programme, 512, signal);
    // Per sample frame: the per-channel figure times two.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * 512,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Five minutes of stereo pink noise as AAC in M4A, made once by Debian's ffmpeg.
juce::File fiveMinuteM4a()
{
    static const juce::File file = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zoravel-bench-5min.m4a");
        if (! f.existsAsFile())
        {
            juce::ChildProcess p;
            p.start (juce::StringArray { "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "anoisesrc=d=300:c=pink:r=44100:a=0.3", "-ac", "2", "-c:a", "aac",
                                         "-b:a", "192k", f.getFullPathName() });
            p.waitForProcessToFinish (120000);
        }
        return f;
    }();
    return file;
}

void fileAnalysis (benchmark::State& state)
{
    const auto file = fiveMinuteM4a();
    if (! file.existsAsFile())
    {
        state.SkipWithError ("ffmpeg could not write the file");
        return;
    }
    for (auto _ : state)
    {
        mavelo::FileAnalysis a (file, 0.5, 50.0, 2100.0);
        a.startThread();
        while (! a.done.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (a.failed.load())
            state.SkipWithError ("the analysis failed");
    }
}
} // namespace

BENCHMARK_CAPTURE (processBlock, programme, mavelo::bench::Signal::programme)->Name ("Zoravel/processBlock/48k/stereo/512/notListening")->Arg (0);
BENCHMARK_CAPTURE (processBlock, programme, mavelo::bench::Signal::programme)->Name ("Zoravel/processBlock/48k/stereo/512/listening")->Arg (1);
// Silence after the programme: a track that stopped.
BENCHMARK_CAPTURE (processBlock, silence, mavelo::bench::Signal::silence)->Name ("Zoravel/processBlock/48k/stereo/512/notListening/silence")->Arg (0);
BENCHMARK_CAPTURE (processBlock, silence, mavelo::bench::Signal::silence)->Name ("Zoravel/processBlock/48k/stereo/512/listening/silence")->Arg (1);
BENCHMARK (fileAnalysis)->Name ("Zoravel/FileAnalysis/m4a/5min/stereo")->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
