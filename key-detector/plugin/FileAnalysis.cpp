#include "FileAnalysis.h"

#include "ZoravelFormats.h"

#include <cmath>
#include <memory>

namespace mavelo
{

// An empty registrar falls back to registerZoravelFormats, so run can call it without a check.
FileAnalysis::FileAnalysis (const juce::File& f, double bass, double low, double high, FormatRegistrar r)
    : juce::Thread ("ZORAVEL file"),
      file (f),
      bassWeight (bass),
      lowLimit (low),
      highLimit (high),
      registrar (r ? std::move (r) : FormatRegistrar (registerZoravelFormats))
{
}

FileAnalysis::~FileAnalysis()
{
    // Never let a time-out kill the worker mid-block: signal, then wait for the loop to end
    // (it checks between blocks).
    stopThread (-1);
}

void FileAnalysis::finish (const ChromaAnalyser* analyser)
{
    const juce::ScopedLock sl (lock);
    if (analyser != nullptr)
        result = estimateKey (*analyser);
    // Set last, after the result and any failed flag, so whoever sees done finds both settled. A
    // null analyser leaves the result at its defaults.
    done.store (true);
}

void FileAnalysis::run()
{
    juce::AudioFormatManager formats;
    registrar (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // A reader whose figures would divide by zero or loop without end is no reader.
    if (reader == nullptr || ! std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0
        || reader->numChannels < 1 || reader->lengthInSamples < 0)
    {
        failed.store (true);
        finish (nullptr);
        return;
    }

    auto analyser = std::make_unique<ChromaAnalyser>();
    analyser->prepareAnalyser (reader->sampleRate);
    analyser->bassWeight.store (bassWeight);
    analyser->lowLimit.store (lowLimit);
    analyser->highLimit.store (highLimit);
    analyser->memorySeconds.store (memorySeconds);

    const int channels = (int) std::min<unsigned int> (reader->numChannels, 2);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::vector<float> mono ((size_t) blockSize);
    const juce::int64 length = reader->lengthInSamples;

    // A damaged header may claim hours more than the stream holds, and past the stream's end
    // the readers give back silence. Reading on is pointless once the reader has met that end
    // (FFmpeg's demuxer says so; JUCE's readers have used up their input, though the FLAC
    // reader's failing seeks past the end may move it back) and only silence has come since
    // for long enough that the analyser's window holds nothing else: later frames would all be
    // dropped as silent, so the estimate is the one a read to the claimed end would give.
    // Silence alone proves nothing (a song may pause), nor does a used-up input alone (a
    // decoder may still hold data it read ahead).
    const auto* endReporting = dynamic_cast<const StreamEndReporting*> (reader.get());
    const auto streamEnded = [&reader, endReporting]
    {
        if (endReporting != nullptr)
            return endReporting->reachedStreamEnd();
        return reader->input != nullptr && reader->input->isExhausted();
    };
    // Twice the window's span in input samples: the anti-alias filters' tail has died away too.
    const juce::int64 flushSamples = 2 * (juce::int64) ChromaAnalyser::fftSize * analyser->decimationFactor;
    juce::int64 silentRun = 0;
    bool endMet = false;

    bool readError = false;
    for (juce::int64 position = 0; position < length && ! threadShouldExit(); position += blockSize)
    {
        const int n = (int) std::min<juce::int64> (length - position, blockSize);
        if (! reader->read (&buffer, 0, n, position, true, true))
        {
            readError = true;
            break;
        }
        int lastSound = -1;
        for (int c = 0; c < channels; ++c)
        {
            const float* samples = buffer.getReadPointer (c);
            for (int i = n - 1; i > lastSound; --i)
                if (samples[i] != 0.0f)
                {
                    lastSound = i;
                    break;
                }
        }
        silentRun = lastSound < 0 ? silentRun + n : (juce::int64) (n - 1 - lastSound);

        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, i);
            mono[(size_t) i] = sum / (float) channels;
        }
        analyser->pushSamples (mono.data(), n);
        progress.store ((double) (position + n) / (double) length);

        endMet = endMet || streamEnded();
        if (endMet && silentRun >= flushSamples)
        {
            progress.store (1.0);
            break;
        }
    }

    if (readError)
        failed.store (true);
    finish (readError ? nullptr : analyser.get());
}

} // namespace mavelo
