#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace mavelo
{
// The readers the key detector opens dropped files with on Linux: JUCE's WAV, AIFF, FLAC,
// Ogg Vorbis and MP3, and FFmpeg for M4A (AAC, ALAC) and CAF.
void registerZoravelFormats (juce::AudioFormatManager& manager);
} // namespace mavelo
