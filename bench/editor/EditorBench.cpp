// What an open editor costs: each effect's real editor (createEditor) at its initial scale in a
// real window, while another thread feeds the processor music-like stereo audio in real time
// (512-sample blocks at 48 kHz, paced as a host does). Reports the CPU of the message thread
// (timers and painting), of the audio thread and of the whole process, in % of one core.
//
//     xvfb-run -a build/bench/editor/editor_bench [--seconds 10] [Product ...]
//
// A plain program rather than a Google Benchmark loop: the figure is a rate over wall time.

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "EditorBenchProducts.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's own loop step
}

void ignoreHarmlessXErrors(); // XErrors.cpp

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Product
{
    const char* name;
    mavelo::MaveloProcessor* (*create)();
};

const std::vector<Product>& products()
{
    static const std::vector<Product> list { MAVELO_EDITOR_BENCH_PRODUCTS };
    return list;
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Eight seconds of a little song, looped: a bass line, chords, a hi-hat of noise bursts and a
// slow swell, different in the two channels, so meters, scopes and spectra all move.
juce::AudioBuffer<float> makeProgramme()
{
    const int n = (int) (8 * sampleRate);
    juce::AudioBuffer<float> music (2, n);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    constexpr double twoPi = 6.283185307179586;
    const double bassNotes[] = { 55.0, 55.0, 73.42, 65.41 };
    const double chordRoots[] = { 220.0, 220.0, 293.66, 261.63 };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const int bar = (int) (t / 2.0) % 4;
        const double beat = std::fmod (t, 0.5);
        const double bass = 0.35 * std::sin (twoPi * bassNotes[bar] * t) * std::exp (-3.0 * beat);
        double chord = 0.0;
        for (double ratio : { 1.0, 1.25, 1.5 })
            chord += 0.08 * std::sin (twoPi * chordRoots[bar] * ratio * t);
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.125 * t);
        const double hat = std::fmod (t, 0.25) < 0.03 ? 0.12 * std::exp (-120.0 * std::fmod (t, 0.25)) : 0.0;
        for (int c = 0; c < 2; ++c)
        {
            const double pan = c == 0 ? 0.8 : 1.0;
            const double v = swell * (bass + pan * chord) + hat * (double) noise (rng);
            music.setSample (c, i, (float) v);
        }
    }
    return music;
}

// Calls processBlock every 512 samples' worth of wall time, as an audio device would.
class AudioFeeder : public juce::Thread
{
public:
    AudioFeeder (juce::AudioProcessor& p, const juce::AudioBuffer<float>& music)
        : juce::Thread ("editor bench audio"), processor (p), programme (music)
    {
    }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const double blockMs = 1000.0 * blockSize / sampleRate;
        double due = juce::Time::getMillisecondCounterHiRes();
        const double cpu0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        int offset = 0;
        while (! threadShouldExit())
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, programme, c, offset, blockSize);
            offset = (offset + blockSize) % (programme.getNumSamples() - blockSize);
            processor.processBlock (buffer, midi);
            ++blocks;
            due += blockMs;
            const double wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep ((int) std::ceil (wait));
        }
        cpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpu0;
    }

    std::atomic<int> blocks { 0 };
    double cpu = 0.0;

private:
    juce::AudioProcessor& processor;
    const juce::AudioBuffer<float>& programme;
};

// Runs the message loop for the given time, blocking between messages as a host's loop does.
void runMessageLoop (double milliseconds)
{
    struct Stop : juce::Timer
    {
        bool done = false;
        void timerCallback() override { done = true; stopTimer(); }
    } stop;
    stop.startTimer (juce::jmax (1, (int) milliseconds));
    while (! stop.done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

struct Figures
{
    double message = 0.0, audio = 0.0, process = 0.0;
    int blocks = 0;
    juce::String size;
};

Figures measure (const Product& product, const juce::AudioBuffer<float>& music, double seconds)
{
    std::unique_ptr<mavelo::MaveloProcessor> processor (product.create());
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    Figures f;
    f.size = juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight());

    AudioFeeder feeder (*processor, music);
    feeder.startThread (juce::Thread::Priority::high);
    runMessageLoop (1000.0); // the window maps and settles, the meters come up

    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    const double message0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const int blocks0 = feeder.blocks.load();
    runMessageLoop (1000.0 * seconds);
    const double wall = 1e-3 * (juce::Time::getMillisecondCounterHiRes() - wall0);

    f.message = 100.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - message0) / wall;
    f.process = 100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0) / wall;
    f.blocks = feeder.blocks.load() - blocks0;
    feeder.stopThread (2000);
    f.audio = 100.0 * feeder.cpu / (wall + 1.0); // the thread ran through the settling second too

    editor->removeFromDesktop();
    editor.reset();
    processor->releaseResources();
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    juce::StringArray wanted;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (1.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--list")
        {
            for (const auto& p : products())
                std::printf ("%s\n", p.name);
            return 0;
        }
        else
            wanted.add (arg);
    }

    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        std::fprintf (stderr, "editor_bench needs an X display: run it under xvfb-run -a\n");
        return 2;
    }
    ignoreHarmlessXErrors();
    juce::ScopedJuceInitialiser_GUI juce;

    const auto music = makeProgramme();
    std::printf ("Open editor at its initial scale, %.0f s of paced 48 kHz stereo in 512-sample blocks\n", seconds);
    std::printf ("%-10s %8s %16s %12s %12s %8s\n", "effect", "size", "message thread", "audio thread",
                 "process", "blocks");
    for (const auto& p : products())
    {
        if (! wanted.isEmpty() && ! wanted.contains (p.name, true))
            continue;
        const auto f = measure (p, music, seconds);
        std::printf ("%-10s %8s %15.1f%% %11.1f%% %11.1f%% %8d\n", p.name, f.size.toRawUTF8(), f.message, f.audio, f.process,
                     f.blocks);
        std::fflush (stdout);
    }
    return 0;
}
