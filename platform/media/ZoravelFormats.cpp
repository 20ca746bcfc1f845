/*
 * Registers the readers for dropped audio files: JUCE's own formats, plus one that hands .m4a and
 * .caf to FFmpeg. That format wraps the caller's stream in a reader, which joins the manager's
 * normal path only if open() finds a decodable audio track. Each read is served from a queue of
 * float samples; when the queue runs short, packets are demuxed, decoded and converted until it
 * covers the request or the stream ends. Demuxer, decoder and queue form one shared position, so
 * reads on a reader must not overlap.
 */
#include "ZoravelFormats.h"

// FFmpeg's headers declare plain C functions without a C++ guard, so without this block the linker
// would look for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <vector>

namespace mavelo
{
namespace
{
// A reader over FFmpeg's demuxers and decoders, fed from the juce::InputStream that JUCE hands
// the format. Decodes forward into a small queue; a read before the queue's start rewinds.
class FfmpegReader : public juce::AudioFormatReader, public StreamEndReporting
{
public:
    explicit FfmpegReader (juce::InputStream* in) : juce::AudioFormatReader (in, "FFmpeg audio") {}

    // Also cleans up after an open() that failed halfway, since the free functions accept members
    // that are still null. The base class deletes the input stream afterwards, so the callbacks
    // keep a valid stream throughout.
    ~FfmpegReader() override
    {
        av_packet_free (&packet);
        av_frame_free (&frame);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
        // FFmpeg may have replaced the buffer allocated in open(), so the current one is freed
        // through the context; avio_context_free releases only the struct.
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }

    bool open()
    {
        constexpr int ioSize = 1 << 15;
        auto* ioBuffer = static_cast<unsigned char*> (av_malloc (ioSize));
        if (ioBuffer == nullptr)
            return false;
        io = avio_alloc_context (ioBuffer, ioSize, 0, this, readPacket, nullptr, seek);
        if (io == nullptr)
        {
            // Without a context nothing owns the buffer yet; from here on the destructor frees it
            // through io.
            av_free (ioBuffer);
            return false;
        }
        format = avformat_alloc_context();
        if (format == nullptr)
            return false;
        format->pb = io;
        // Marks the I/O context as ours, so closing the format leaves it for the destructor to
        // free.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
            return false;   // frees the context and nulls the pointer
        if (avformat_find_stream_info (format, nullptr) < 0)
            return false;

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || decoder == nullptr)
            return false;
        stream = format->streams[streamIndex];
        codec = avcodec_alloc_context3 (decoder);
        if (codec == nullptr || avcodec_parameters_to_context (codec, stream->codecpar) < 0
            || avcodec_open2 (codec, decoder, nullptr) < 0)
            return false;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (frame == nullptr || packet == nullptr)
            return false;

        sampleRate = stream->codecpar->sample_rate;
        numChannels = (unsigned int) std::max (0, stream->codecpar->ch_layout.nb_channels);
        bitsPerSample = 32;
        usesFloatingPointData = true;
        if (sampleRate <= 0 || numChannels == 0)
            return false;

        // The stream's own duration is preferred to the container's, which counts microseconds:
        // 2,500,000 at 44,100 Hz gives 110,250 samples. A length of 0 means neither is known.
        // Either way it is only a claim, and readSamples does not rely on it.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            lengthInSamples = av_rescale_q (stream->duration, stream->time_base, AVRational { 1, (int) sampleRate });
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            lengthInSamples = av_rescale_q (format->duration, AVRational { 1, AV_TIME_BASE }, AVRational { 1, (int) sampleRate });
        else
            lengthInSamples = 0;

        queue.resize (numChannels);
        return true;
    }

    // The int pointers really carry floats, as usesFloatingPointData announces. Null destinations
    // are skipped, and channels beyond the file's own are filled with silence. Each pass of the
    // loop copies from the queue, pads after the end, or decodes more.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (failed)
            return false;
        if (startSampleInFile < queueStart && ! rewind())
            return false;

        int written = 0;
        while (written < numSamples)
        {
            const juce::int64 want = startSampleInFile + written;
            // With queueStart 1000 and 1024 samples queued, queued is 2024. A request for 512
            // samples from 2000 first copies 24 from offset 1000; the next pass wants 2024,
            // empties the queue and decodes on.
            const juce::int64 queued = queueStart + (juce::int64) queue[0].size();
            if (want < queued)
            {
                const int offset = (int) (want - queueStart);
                const int n = (int) std::min<juce::int64> (numSamples - written, queued - want);
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                    {
                        auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written;
                        if (c < (int) numChannels)
                            std::copy_n (queue[(size_t) c].data() + offset, n, dest);
                        else
                            std::fill_n (dest, n, 0.0f);
                    }
                written += n;
                continue;
            }
            if (endOfStream)
            {
                // Past the decoded end: silence. The container may promise more than the stream
                // holds, up to a packet (ALAC in CAF) or, damaged, hours; the demuxer's clean end
                // is the truth. A packet the file cannot deliver is an error (decodeMore).
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                        std::fill_n (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written,
                                     numSamples - written, 0.0f);
                return true;
            }
            // Drop what lies before the request, then decode more.
            if (want > queueStart && ! queue[0].empty())
            {
                // Here the request lies at or past the queue's end, so the whole queue goes. A
                // forward jump therefore decodes and discards every frame on the way instead of
                // seeking, and queueStart keeps counting real samples.
                const auto drop = (size_t) std::min<juce::int64> (want - queueStart, (juce::int64) queue[0].size());
                for (auto& q : queue)
                    q.erase (q.begin(), q.begin() + (std::ptrdiff_t) drop);
                queueStart += (juce::int64) drop;
            }
            if (! decodeMore())
                return fail();
        }
        return true;
    }

    // Turns true only once a read asks for more than was decoded; a read ending exactly on the
    // last sample leaves it false. A rewind clears it.
    bool reachedStreamEnd() const noexcept override { return endOfStream; }

private:
    static int readPacket (void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<FfmpegReader*> (opaque);
        const int n = self->input->read (buffer, size);
        // FFmpeg expects a read callback to return a positive count or an error code, not 0.
        return n > 0 ? n : AVERROR_EOF;
    }

    static int64_t seek (void* opaque, int64_t offset, int whence)
    {
        auto* in = static_cast<FfmpegReader*> (opaque)->input;
        // A size query must answer without moving the stream.
        if ((whence & AVSEEK_SIZE) != 0)
            return in->getTotalLength();
        juce::int64 target = offset;
        switch (whence & ~AVSEEK_FORCE)
        {
            case SEEK_SET: break;
            case SEEK_CUR: target += in->getPosition(); break;
            case SEEK_END:
            {
                const auto total = in->getTotalLength();
                // An unknown length gives no end to count from. With 5000 bytes, an offset of -100
                // lands on 4900.
                if (total < 0)
                    return -1;
                target += total;
                break;
            }
            default: return -1;
        }
        return target >= 0 && in->setPosition (target) ? target : -1;
    }

    bool fail()
    {
        // Sticky: later reads return false at once, even those that would rewind.
        failed = true;
        return false;
    }

    bool rewind()
    {
        // The first timestamp need not be zero, so the seek aims at the stream's start time when
        // it is known.
        if (av_seek_frame (format, streamIndex, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                           AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Drops frames held from the old position and ends the drained state; without it the
        // decoder would accept no packets after an earlier end of stream.
        avcodec_flush_buffers (codec);
        for (auto& q : queue)
            q.clear();
        queueStart = 0;
        endOfStream = false;
        flushing = false;
        return true;
    }

    // Appends at least one decoded frame to the queue, or marks the end of the stream; false
    // on a decode or read error.
    bool decodeMore()
    {
        for (;;)
        {
            // Frames are taken before new packets are sent because one packet can yield several;
            // EAGAIN means the decoder needs input.
            const int received = avcodec_receive_frame (codec, frame);
            if (received == 0)
            {
                const bool ok = append();
                av_frame_unref (frame);
                if (! ok)
                    return false;
                return true;
            }
            if (received == AVERROR_EOF)
            {
                endOfStream = true;
                return true;
            }
            if (received != AVERROR (EAGAIN))
                return false;

            if (flushing)
                return false;   // the decoder wants input after the flush: give up
            const int read = av_read_frame (format, packet);
            if (read == AVERROR_EOF)
            {
                flushing = true;
                // A null packet starts draining: the decoder hands out its delayed frames, then
                // reports AVERROR_EOF.
                if (avcodec_send_packet (codec, nullptr) < 0)
                    return false;
                continue;
            }
            if (read < 0)
                return false;
            int sent = 0;
            if (packet->stream_index == streamIndex)
                sent = avcodec_send_packet (codec, packet);
            // Released before the error check so that neither outcome leaks the packet, which may
            // also belong to another stream and be skipped.
            av_packet_unref (packet);
            if (sent < 0 && sent != AVERROR (EAGAIN))
                return false;
        }
    }

    // Converts one frame to floats. Every channel grows by the same count, so queue[0].size()
    // speaks for all; channels the frame lacks stay silent and extra ones are ignored. An unknown
    // sample format returns false midway, but fail() then keeps the uneven queues from being read.
    bool append()
    {
        const int n = frame->nb_samples;
        const int channels = std::min<int> (frame->ch_layout.nb_channels, (int) numChannels);
        if (n <= 0)
            return true;
        const auto fmt = (AVSampleFormat) frame->format;
        const bool planar = av_sample_fmt_is_planar (fmt) != 0;
        const int frameChannels = frame->ch_layout.nb_channels;
        for (int c = 0; c < (int) numChannels; ++c)
        {
            auto& q = queue[(size_t) c];
            const size_t base = q.size();
            q.resize (base + (size_t) n, 0.0f);
            if (c >= channels)
                continue;
            // Planar frames have one plane per channel, interleaved ones share the first. In
            // interleaved stereo, sample 3 of channel 1 is at 1 + 3 * 2 = 7; in planar data it is
            // at 3 of plane 1.
            const uint8_t* data = planar ? frame->extended_data[c] : frame->extended_data[0];
            const int stride = planar ? 1 : frameChannels;
            const int first = planar ? 0 : c;
            for (int i = 0; i < n; ++i)
            {
                const int k = first + i * stride;
                float v = 0.0f;
                // Mapping planar formats to their packed twins lets one case serve both. Unsigned
                // 8-bit is centred on 128, so 0 becomes -1 and 128 becomes 0.
                switch (av_get_packed_sample_fmt (fmt))
                {
                    case AV_SAMPLE_FMT_U8:  v = ((float) data[k] - 128.0f) / 128.0f; break;
                    case AV_SAMPLE_FMT_S16: v = (float) reinterpret_cast<const int16_t*> (data)[k] / 32768.0f; break;
                    case AV_SAMPLE_FMT_S32: v = (float) ((double) reinterpret_cast<const int32_t*> (data)[k] / 2147483648.0); break;
                    case AV_SAMPLE_FMT_S64: v = (float) ((double) reinterpret_cast<const int64_t*> (data)[k] / 9223372036854775808.0); break;
                    case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<const float*> (data)[k]; break;
                    case AV_SAMPLE_FMT_DBL: v = (float) reinterpret_cast<const double*> (data)[k]; break;
                    default: return false;
                }
                q[base + (size_t) i] = v;
            }
        }
        return true;
    }

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    std::vector<std::vector<float>> queue;   // decoded samples per channel from queueStart on
    // File position of the queue's first sample, advanced by every drop and reset by rewind().
    juce::int64 queueStart = 0;
    bool endOfStream = false;
    bool flushing = false;
    bool failed = false;
};

class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat() : juce::AudioFormat ("FFmpeg audio", ".m4a .caf") {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    // On success the reader owns the stream and deletes it with itself.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (in == nullptr)
            return nullptr;
        auto reader = std::make_unique<FfmpegReader> (in);
        if (reader->open())
            return reader.release();
        // Clearing the pointer stops the reader's base destructor from deleting it.
        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;   // the caller keeps the stream
        return nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};
} // namespace

void registerZoravelFormats (juce::AudioFormatManager& manager)
{
    // The manager takes ownership of each format; true makes WAV the default.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new juce::MP3AudioFormat(), false);
    manager.registerFormat (new FfmpegAudioFormat(), false);
}

} // namespace mavelo
