#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace mavelo
{
// The readers the key detector opens dropped files with on Linux: JUCE's WAV, AIFF, FLAC,
// Ogg Vorbis and MP3, and FFmpeg for M4A (AAC, ALAC) and CAF.
void registerZoravelFormats (juce::AudioFormatManager& manager);

// Implemented by the readers that find the true end of their stream while decoding. A header
// may claim more samples than the stream holds; such a reader gives back silence past the end
// and says here that it has met it.
class StreamEndReporting
{
public:
    virtual ~StreamEndReporting() = default;

    // True once decoding has met the end of the stream: from the last read on there is only
    // silence, whatever the length the reader was opened with.
    virtual bool reachedStreamEnd() const noexcept = 0;
};
} // namespace mavelo
