// Dropped-file analysis on files the test writes itself: JUCE's writers for WAV, AIFF, FLAC and
// Ogg, Debian's ffmpeg command for MP3, M4A (AAC, ALAC) and CAF (PCM, ALAC).

#include "FileAnalysis.h"
#include "ZoravelFormats.h"
#include "SyntheticMusic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

using namespace mavelo;

namespace
{
// A folder per test: ctest runs the tests in parallel processes.
juce::File workDir()
{
    static std::map<std::string, juce::File> made;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    auto& dir = made[test];
    if (dir == juce::File())
    {
        // The process id as well, so that two runs of one suite never share files.
        dir = juce::File (MAVELO_BUILD_DIR).getChildFile ("zoravel-files")
                  .getChildFile (test + "-" + std::to_string ((long) ::getpid()));
        dir.deleteRecursively();
        // The suite's processes start together on a fresh build and may all find the shared
        // parent missing; JUCE takes the mkdir that loses that race (EEXIST) for a failure and
        // leaves the child uncreated, so try again until the folder is there.
        for (int attempt = 0; attempt < 5 && ! dir.isDirectory(); ++attempt)
            dir.createDirectory();
        if (! dir.isDirectory())
            ADD_FAILURE() << "could not create " << dir.getFullPathName();
    }
    return dir;
}

// A cadence in E minor, 44.1 kHz, as two slightly different channels.
juce::AudioBuffer<float> cadence (int channels = 2)
{
    const auto mono = synth::render ({ synth::Material::cadence, 4, true, 0.0, false, 44100.0 }, 11);
    juce::AudioBuffer<float> b (channels, (int) mono.size());
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.5f * mono[(size_t) i] * (c == 1 ? 0.9f : 1.0f));
    return b;
}

// Returns an empty File on failure, which existsAsFile() reports as missing. The writer is
// destroyed on return, and that completes the header, so the file is ready when the caller gets
// it.
juce::File writeWithJuce (juce::AudioFormat& format, const juce::String& name,
                          const juce::AudioBuffer<float>& audio, int bits = 16, double rate = 44100.0)
{
    auto file = workDir().getChildFile (name);
    // createOutputStream() appends to a file that exists, so the old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return {};
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();   // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

// Converts a file with the ffmpeg command (arguments as a list: nothing reaches a shell).
juce::File convert (const juce::File& source, const juce::String& name, const juce::StringArray& codec)
{
    auto out = workDir().getChildFile (name);
    out.deleteFile();
    // ffmpeg picks the container from the extension of name. -nostdin keeps it from waiting for
    // input, and -v error keeps its output short, as nothing here reads it.
    juce::StringArray args { "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName() };
    args.addArray (codec);
    args.add (out.getFullPathName());
    juce::ChildProcess p;
    // The order matters: the exit code means something only once the process has ended, for which
    // it gets 60 s. A failure at any step gives an empty File, so a missing ffmpeg shows up as a
    // missing file.
    if (! p.start (args) || ! p.waitForProcessToFinish (60000) || p.getExitCode() != 0 || ! out.existsAsFile())
        return {};
    return out;
}

juce::File truncated (const juce::File& source, const juce::String& name, double keep)
{
    juce::MemoryBlock data;
    source.loadFileAsData (data);
    auto out = workDir().getChildFile (name);
    out.replaceWithData (data.getData(), (size_t) (keep * (double) data.getSize()));
    return out;
}

// Header surgery on a written file: the offset of the first chunk or atom name, and
// big- or little-endian fields written in place.
size_t offsetOf (const juce::MemoryBlock& data, const char* tag)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto at = (size_t) (std::search (bytes, bytes + data.getSize(), tag, tag + 4) - bytes);
    if (at + 64 > data.getSize())
    {
        ADD_FAILURE() << "no " << tag << " in the file";
        return 0;   // keeps the writes inside the file
    }
    return at;
}

void putBig (juce::MemoryBlock& data, size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[at + (size_t) i] = (char) (value >> (8 * (bytes - 1 - i)));
}

void putLittle (juce::MemoryBlock& data, size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[at + (size_t) i] = (char) (value >> (8 * i));
}

std::uint64_t getBig (const juce::MemoryBlock& data, size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | (std::uint8_t) data[at + (size_t) i];
    return value;
}

// Every duration in an MP4 header (movie, track, edit, media and the last entry of the sample
// times) made to claim this many samples at 44.1 kHz; the sample tables still list the clip's
// packets only. For ffmpeg's version-0 boxes, header first (faststart).
void claimInMp4 (juce::MemoryBlock& data, std::uint64_t samples)
{
    const auto mvhd = offsetOf (data, "mvhd");
    const auto movieTicks = samples * getBig (data, mvhd + 16, 4) / 44100;
    putBig (data, mvhd + 20, movieTicks, 4);
    putBig (data, offsetOf (data, "tkhd") + 24, movieTicks, 4);
    putBig (data, offsetOf (data, "elst") + 12, movieTicks, 4);
    putBig (data, offsetOf (data, "mdhd") + 20, samples, 4);
    const auto stts = offsetOf (data, "stts");
    putBig (data, stts + 12 + 8 * (getBig (data, stts + 8, 4) - 1) + 4, samples, 4);
}

struct Outcome
{
    bool done = false, failed = false;
    double progress = 0.0;
    double elapsed = 0.0;   // seconds from the start until done was seen
    KeyEstimate result;
};

Outcome analyse (const juce::File& file, FileAnalysis::FormatRegistrar registrar = {}, double waitSeconds = 30.0)
{
    FileAnalysis a (file, 0.5, 50.0, 2100.0, std::move (registrar));
    const auto start = std::chrono::steady_clock::now();
    a.startThread();
    const auto until = start + std::chrono::duration<double> (waitSeconds);
    while (! a.done.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    Outcome o;
    o.elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    o.done = a.done.load();
    o.failed = a.failed.load();
    o.progress = a.progress.load();
    const juce::ScopedLock sl (a.lock);
    o.result = a.result;
    return o;
}

// A format for files named *.test whose reader reports chosen figures and records its reads.
struct ReadLog
{
    // The vectors are filled on the analysis thread without a lock, so a test reads them only once
    // done is true. The log must outlive the analysis, so it is declared first.
    std::vector<std::pair<juce::int64, int>> reads;
    std::vector<double> progressAtRead;
    // Set after the analysis is built, since its constructor already needs a registrar that points
    // at this log. Until then it is null and no progress is recorded.
    std::atomic<FileAnalysis*> analysis { nullptr };
    int sleepMs = 0;
};

class TestReader : public juce::AudioFormatReader
{
public:
    TestReader (juce::InputStream* in, double rate, unsigned int channels, juce::int64 length, ReadLog* l)
        : juce::AudioFormatReader (in, "test"), log (l)
    {
        sampleRate = rate;
        numChannels = channels;
        lengthInSamples = length;
        bitsPerSample = 32;
        // Tells callers that the int buffers hold floats, which is why readSamples casts its
        // destinations.
        usesFloatingPointData = true;
    }

    // Logs the request, then writes a 440 Hz sine at amplitude 0.5 to each wanted channel. The
    // phase comes from the absolute position start + i, so blocks join without a jump and a
    // repeated read gives the same samples.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        if (log != nullptr)
        {
            log->reads.push_back ({ start, n });
            // Taken while this block is being read, so it shows the progress made by the blocks
            // before it.
            if (auto* a = log->analysis.load())
                log->progressAtRead.push_back (a->progress.load());
            if (log->sleepMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (log->sleepMs));
        }
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    reinterpret_cast<float*> (dest[c])[offset + i] =
                        0.5f * (float) std::sin (2.0 * synth::pi * 440.0 * (double) (start + i) / 44100.0);
        return true;
    }

    ReadLog* log;
};

class TestFormat : public juce::AudioFormat
{
public:
    TestFormat (double r, unsigned int c, juce::int64 l, ReadLog* lg)
        : juce::AudioFormat ("test", ".test"), rate (r), channels (c), length (l), log (lg) {}
    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
    {
        return new TestReader (in, rate, channels, length, log);
    }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }

    double rate;
    unsigned int channels;
    juce::int64 length;
    ReadLog* log;
};

// Captures by value, so the registrar may run after this call has returned; log is a plain pointer
// and must still be alive then. The manager owns the format it is given.
FileAnalysis::FormatRegistrar testFormat (double rate, unsigned int channels, juce::int64 length, ReadLog* log = nullptr)
{
    return [=] (juce::AudioFormatManager& m) { m.registerFormat (new TestFormat (rate, channels, length, log), true); };
}

juce::File testFile()
{
    auto f = workDir().getChildFile ("figures.test");
    if (! f.replaceWithText ("x"))
        ADD_FAILURE() << "could not write " << f.getFullPathName();
    return f;
}
} // namespace

TEST (ZoravelFiles, EveryKindGivesTheKeyOfACadence)
{
    const auto audio = cadence();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto source = writeWithJuce (wav, "cadence.wav", audio, 24);
    ASSERT_TRUE (source.existsAsFile());

    struct Kind { const char* name; juce::File file; };
    const Kind kinds[] = {
        { "wav", source },
        { "aiff", writeWithJuce (aiff, "cadence.aiff", audio) },
        { "flac", writeWithJuce (flac, "cadence.flac", audio) },
        { "ogg", writeWithJuce (ogg, "cadence.ogg", audio, 16) },
        { "mp3", convert (source, "cadence.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }) },
        { "m4a aac", convert (source, "cadence-aac.m4a", { "-c:a", "aac", "-b:a", "192k" }) },
        { "m4a alac", convert (source, "cadence-alac.m4a", { "-c:a", "alac" }) },
        { "caf pcm", convert (source, "cadence-pcm.caf", { "-c:a", "pcm_s16le" }) },
        { "caf alac", convert (source, "cadence-alac.caf", { "-c:a", "alac" }) },
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        ASSERT_TRUE (k.file.existsAsFile()) << "could not write the file";
        const auto o = analyse (k.file);
        EXPECT_TRUE (o.done);
        EXPECT_FALSE (o.failed);
        EXPECT_EQ (o.progress, 1.0);
        ASSERT_EQ (o.result.candidates.size(), 24u);
        EXPECT_EQ (o.result.candidates[0].tonic, 4);
        EXPECT_TRUE (o.result.candidates[0].minor);
        // A frame advances 2048 / 11025 = 0.186 s, so 0.6 s allows about three frames for
        // whole-frame counting and codec padding.
        EXPECT_NEAR (o.result.seconds, 4.0, 0.6);
    }
}

TEST (ZoravelFiles, DecodedLengthsAreExact)
{
    // The readers report the length the container gives (AAC's priming trimmed; ffmpeg's AAC
    // header may give a few samples more, ALAC in CAF up to a packet) and read it all back at
    // the right level.
    juce::WavAudioFormat wav;
    // 132423 samples are no whole number of packets: 129 of 1024 leave 327 over, and 32 of 4096
    // leave 1351. A reader that counted full packets instead of using the stated length would
    // overshoot.
    juce::AudioBuffer<float> tone (2, 44100 * 3 + 123);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * synth::pi * 440.0 * i / 44100.0));
    const auto source = writeWithJuce (wav, "tone.wav", tone, 24);
    struct Kind { const char* name; juce::StringArray codec; const char* file; juce::int64 slack; };
    const Kind kinds[] = {
        { "aac", { "-c:a", "aac", "-b:a", "192k" }, "tone-aac.m4a", 1024 },
        { "aac faststart", { "-c:a", "aac", "-movflags", "+faststart" }, "tone-aac-fast.m4a", 1024 },
        { "alac m4a", { "-c:a", "alac" }, "tone-alac.m4a", 0 },
        { "alac caf", { "-c:a", "alac" }, "tone-alac.caf", 4096 },
        { "pcm caf", { "-c:a", "pcm_s24le" }, "tone-pcm.caf", 0 },
    };
    juce::AudioFormatManager m;
    registerZoravelFormats (m);
    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        const auto f = convert (source, k.file, k.codec);
        ASSERT_TRUE (f.existsAsFile());
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->sampleRate, 44100.0);
        EXPECT_EQ (r->numChannels, 2u);
        EXPECT_GE (r->lengthInSamples, tone.getNumSamples());
        EXPECT_LE (r->lengthInSamples, tone.getNumSamples() + k.slack);
        // Sized by the reported length, so the read has to deliver as many samples as the reader
        // promised.
        juce::AudioBuffer<float> back (2, (int) r->lengthInSamples);
        ASSERT_TRUE (r->read (&back, 0, back.getNumSamples(), 0, true, true));
        // The second second of channel 1, away from the codec's edges at start and end. A sine of
        // amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354.
        const double rms = back.getRMSLevel (1, 44100, 44100);
        EXPECT_NEAR (rms, 0.5 / std::sqrt (2.0), 0.01);
        // A second read from the start (a seek back) gives the same samples.
        juce::AudioBuffer<float> again (2, 1000);
        // Sample 20000 falls inside a packet of 1024 (19 * 1024 = 19456) or 4096 (4 * 4096 =
        // 16384), so a packet reader has to go back to the packet's start and drop the samples
        // before the target.
        ASSERT_TRUE (r->read (&again, 0, 1000, 20000, true, true));
        for (int i = 0; i < 1000; i += 97)
            EXPECT_EQ (again.getSample (0, i), back.getSample (0, 20000 + i));
    }
}

TEST (ZoravelFiles, TenSecondsGiveFiftyTwoFrames)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> tone (1, 441000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * synth::pi * 440.0 * i / 44100.0));
    const auto o = analyse (writeWithJuce (wav, "ten-seconds.wav", tone));
    ASSERT_TRUE (o.done);
    EXPECT_FALSE (o.failed);
    EXPECT_EQ (o.progress, 1.0);
    // At 11025 Hz the file is 110250 samples, a little over 53 hops of 2048, yet 52 frames are
    // counted, so the time heard is 9.66 s and not 10.
    EXPECT_NEAR (o.result.seconds, 52.0 * 2048.0 / 11025.0, 1e-12);
    EXPECT_NEAR (o.result.seconds, 9.66, 0.01);
}

TEST (ZoravelFiles, BlocksAndProgress)
{
    ReadLog log;
    FileAnalysis a (testFile(), 0.5, 50.0, 2100.0, testFormat (44100.0, 2, 20000, &log));
    // Before startThread(), so that the first read already finds the analysis.
    log.analysis = &a;
    a.startThread();
    while (! a.done.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (log.reads.size(), 3u);
    EXPECT_EQ (log.reads[0], (std::pair<juce::int64, int> { 0, 8192 }));
    EXPECT_EQ (log.reads[1], (std::pair<juce::int64, int> { 8192, 8192 }));
    // 20000 - 2 * 8192 = 3616: the last block is cut to the length. Progress counts samples
    // already read, so the second read sees 8192 / 20000 = 0.4096.
    EXPECT_EQ (log.reads[2], (std::pair<juce::int64, int> { 16384, 3616 }));
    EXPECT_EQ (log.progressAtRead[1], 0.4096);
    EXPECT_EQ (log.progressAtRead[2], 0.8192);
    EXPECT_EQ (a.progress.load(), 1.0);
    EXPECT_FALSE (a.failed.load());
}

TEST (ZoravelFiles, SixChannelsUseTheMeanOfTheFirstTwo)
{
    // Channels 0 and 1 hold the cadence, 2 to 5 a loud cadence in another key.
    const auto first = cadence (1);
    const auto other = synth::render ({ synth::Material::cadence, 6, false, 0.0, false, 44100.0 }, 12);
    juce::AudioBuffer<float> six (6, first.getNumSamples());
    // The first two channels are equal, so their mean is the mono file and the chromas must agree.
    // A mean over six would be ruled by the other key, at 0.9 in four channels against 0.5 in two.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < six.getNumSamples(); ++i)
            six.setSample (c, i, c < 2 ? first.getSample (0, i) : 0.9f * other[(size_t) std::min<int> (i, (int) other.size() - 1)]);
    juce::WavAudioFormat wav;
    const auto o6 = analyse (writeWithJuce (wav, "six.wav", six, 32));
    const auto o1 = analyse (writeWithJuce (wav, "one.wav", first, 32));
    ASSERT_TRUE (o6.done && o1.done);
    EXPECT_EQ (o6.result.candidates[0].tonic, 4);
    EXPECT_TRUE (o6.result.candidates[0].minor);
    for (int p = 0; p < 12; ++p)
        EXPECT_NEAR (o6.result.chroma[(size_t) p], o1.result.chroma[(size_t) p], 1e-6);
}

TEST (ZoravelFiles, EmptyFilePublishesTheUniformEstimate)
{
    juce::WavAudioFormat wav;
    // A valid header with no samples is a normal end, unlike the reader of negative length further
    // down, which fails.
    const auto o = analyse (writeWithJuce (wav, "empty.wav", juce::AudioBuffer<float> (2, 0)));
    EXPECT_TRUE (o.done);
    EXPECT_FALSE (o.failed);
    ASSERT_EQ (o.result.candidates.size(), 24u);
    for (const auto& k : o.result.candidates)
        EXPECT_NEAR (k.probability, 1.0 / 24.0, 1e-12);
    EXPECT_EQ (o.result.seconds, 0.0);
}

TEST (ZoravelFiles, UnreadableFilesEndFailed)
{
    juce::WavAudioFormat wav;
    const auto source = writeWithJuce (wav, "bad-source.wav", cadence());
    // faststart puts the index ahead of the audio, so in the cut copy the index survives and the
    // audio is what goes missing.
    const auto m4a = convert (source, "bad-source.m4a", { "-c:a", "aac", "-movflags", "+faststart" });
    const auto mp3 = convert (source, "bad-source.mp3", { "-c:a", "libmp3lame" });
    ASSERT_TRUE (m4a.existsAsFile() && mp3.existsAsFile());

    auto text = workDir().getChildFile ("notes.wav");
    text.replaceWithText ("These are not samples.\n");
    juce::MemoryBlock corrupt;
    m4a.loadFileAsData (corrupt);
    juce::Random random (17);
    // Overwrites the middle third; the fixed seed 17 gives the same damage on every run.
    for (size_t i = corrupt.getSize() / 3; i < corrupt.getSize() * 2 / 3; ++i)
        corrupt[i] = (char) random.nextInt (256);
    auto corruptFile = workDir().getChildFile ("corrupt.m4a");
    corruptFile.replaceWithData (corrupt.getData(), corrupt.getSize());

    struct Case { const char* name; juce::File file; FileAnalysis::FormatRegistrar formats; };
    // NaN stands beside 0 Hz because NaN <= 0 is false, so a check written that way would catch
    // the one and not the other.
    const Case cases[] = {
        { "text named .wav", text, {} },
        { "corrupt m4a", corruptFile, {} },
        { "cut m4a", truncated (m4a, "cut.m4a", 0.5), {} },
        { "cut mp3", truncated (mp3, "cut.mp3", 0.5), {} },
        { "missing file", workDir().getChildFile ("nowhere.wav"), {} },
        { "reader at 0 Hz", testFile(), testFormat (0.0, 2, 44100) },
        { "reader at NaN Hz", testFile(), testFormat (std::nan (""), 2, 44100) },
        { "reader without channels", testFile(), testFormat (44100.0, 0, 44100) },
        { "reader of negative length", testFile(), testFormat (44100.0, 2, -5) },
    };
    for (const auto& c : cases)
    {
        const auto o = analyse (c.file, c.formats);
        // A failure has to set done as well, or a caller that polls done would wait in vain.
        EXPECT_TRUE (o.done) << c.name;
        EXPECT_TRUE (o.failed) << c.name;
    }
}

TEST (ZoravelFiles, DeletingARunningAnalysisReturnsAfterTheCurrentBlock)
{
    // 50 ms per block over an hour of audio: only a stop between blocks ends this soon.
    ReadLog log;
    log.sleepMs = 50;
    // An hour is 158760000 samples, or 19380 blocks of 8192; at 50 ms each they would take about
    // 16 minutes.
    auto a = std::make_unique<FileAnalysis> (testFile(), 0.5, 50.0, 2100.0, testFormat (44100.0, 2, 44100LL * 3600, &log));
    a->startThread();
    // Progress leaves 0 once a block has been read, so the deletion meets a thread in the middle
    // of its work.
    while (a->progress.load() == 0.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to stop the thread and wait for it, since the thread uses the object. The
    // 500 ms below leave room for ten blocks.
    a.reset();
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (ms, 500.0);

    // Stopped the same way, it still publishes the estimate of what it read.
    ReadLog log2;
    log2.sleepMs = 5;
    FileAnalysis b (testFile(), 0.5, 50.0, 2100.0, testFormat (44100.0, 2, 44100LL * 3600, &log2));
    b.startThread();
    // Waits for 2 s of audio: 88200 samples, reached with block 11, as 10 * 8192 = 81920 falls
    // short.
    while (b.progress.load() * 44100.0 * 3600.0 < 44100.0 * 2.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Signalling and waiting, in place of deletion, keep the object alive so that its results can
    // be read. A stop is not a failure: done is set, failed is not.
    b.signalThreadShouldExit();
    ASSERT_TRUE (b.waitForThreadToExit (2000));
    EXPECT_TRUE (b.done.load());
    EXPECT_FALSE (b.failed.load());
    EXPECT_LT (b.progress.load(), 1.0);
    const juce::ScopedLock sl (b.lock);
    ASSERT_EQ (b.result.candidates.size(), 24u);
    EXPECT_GT (b.result.seconds, 1.0);
    EXPECT_EQ (b.result.candidates[0].tonic, 9) << "A, the test reader's tone";
}

TEST (ZoravelFiles, HeadersClaimingHoursEndWithTheClip)
{
    // Each header is made to claim twelve hours or more for the 4.7 s of the cadence; past its
    // data a reader gives back silence. Reading all that takes 20 s or more here, the clip a
    // hundredth of a second.
    constexpr std::uint64_t claim = 3'600'000'000;   // samples, 22.7 h at 44.1 kHz
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto source = writeWithJuce (wav, "claims-source.wav", cadence(), 24);
    ASSERT_TRUE (source.existsAsFile());

    struct Kind { const char* name; juce::File file; std::function<void (juce::MemoryBlock&)> patch; };
    const Kind kinds[] = {
        // Mono, so that the 32-bit sizes can claim this much (eight-bit WAV would not do: its
        // reader's zero fill past the data reads as full-scale DC, not silence).
        { "wav data size", writeWithJuce (wav, "claims.wav", cadence (1)),
          [] (auto& d) { putLittle (d, offsetOf (d, "data") + 4, 0xfffffffe, 4); } },
        { "aiff frame count and sound size", writeWithJuce (aiff, "claims.aiff", cadence (1)),
          [] (auto& d) {
              putBig (d, offsetOf (d, "COMM") + 10, 2'000'000'000, 4);   // read as a signed int
              putBig (d, offsetOf (d, "SSND") + 4, 4'000'000'008, 4);
          } },
        // The low 32 of the stream information's 36 bits of total samples.
        { "flac total samples", writeWithJuce (flac, "claims.flac", cadence()),
          [] (auto& d) { putBig (d, 22, claim, 4); } },
        // 51 packets of the description's frames per packet, 4096 in truth.
        { "caf alac frames per packet", convert (source, "claims-alac.caf", { "-c:a", "alac" }),
          [] (auto& d) { putBig (d, 40, 1u << 26, 4); } },
        { "m4a aac durations", convert (source, "claims-aac.m4a", { "-c:a", "aac", "-movflags", "+faststart" }),
          [] (auto& d) { claimInMp4 (d, claim); } },
        { "m4a alac durations", convert (source, "claims-alac.m4a", { "-c:a", "alac", "-movflags", "+faststart" }),
          [] (auto& d) { claimInMp4 (d, claim); } },
    };
    juce::AudioFormatManager formats;
    registerZoravelFormats (formats);
    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        ASSERT_TRUE (k.file.existsAsFile()) << "could not write the file";
        juce::MemoryBlock data;
        ASSERT_TRUE (k.file.loadFileAsData (data));
        k.patch (data);
        ASSERT_TRUE (k.file.replaceWithData (data.getData(), data.getSize()));
        {
            std::unique_ptr<juce::AudioFormatReader> r (formats.createReaderFor (k.file));
            ASSERT_NE (r, nullptr);
            EXPECT_GT (r->lengthInSamples, 44100LL * 3600 * 12) << "the reader believes the header";
        }

        const auto o = analyse (k.file, {}, 10.0);
        EXPECT_TRUE (o.done) << "still reading after " << o.elapsed << " s, progress " << o.progress;
        EXPECT_FALSE (o.failed);
        EXPECT_EQ (o.progress, 1.0);
        if (o.result.candidates.size() != 24u)
        {
            ADD_FAILURE() << "no estimate";
            continue;
        }
        EXPECT_EQ (o.result.candidates[0].tonic, 4);
        EXPECT_TRUE (o.result.candidates[0].minor);
        EXPECT_NEAR (o.result.seconds, 4.7, 0.8);
    }
}

TEST (ZoravelFiles, SilenceInsideAFileIsReadThrough)
{
    // The cadence, eight seconds of digital silence, the cadence again: read to its end, the
    // file gives about twice the frames of the cadence alone.
    const auto clip = cadence();
    const int gap = 8 * 44100;
    juce::AudioBuffer<float> spaced (2, 2 * clip.getNumSamples() + gap);
    spaced.clear();
    for (int c = 0; c < 2; ++c)
    {
        spaced.copyFrom (c, 0, clip, c, 0, clip.getNumSamples());
        spaced.copyFrom (c, clip.getNumSamples() + gap, clip, c, 0, clip.getNumSamples());
    }
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto single = analyse (writeWithJuce (wav, "single.wav", clip, 24));
    ASSERT_TRUE (single.done);
    ASSERT_GT (single.result.seconds, 3.0);
    const auto source = writeWithJuce (wav, "spaced.wav", spaced, 24);

    struct Kind { const char* name; juce::File file; };
    const Kind kinds[] = {
        { "wav", source },
        { "flac", writeWithJuce (flac, "spaced.flac", spaced) },
        { "m4a alac", convert (source, "spaced-alac.m4a", { "-c:a", "alac" }) },
        { "caf alac", convert (source, "spaced-alac.caf", { "-c:a", "alac" }) },
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        ASSERT_TRUE (k.file.existsAsFile()) << "could not write the file";
        const auto o = analyse (k.file);
        EXPECT_TRUE (o.done);
        EXPECT_FALSE (o.failed);
        EXPECT_EQ (o.progress, 1.0);
        EXPECT_GT (o.result.seconds, 1.9 * single.result.seconds);
        EXPECT_LT (o.result.seconds, 2.0 * single.result.seconds + 1.5);
    }
}
