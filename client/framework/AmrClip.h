#pragma once

#include <QByteArray>

// AMR-NB clip files: the "#!AMR\n" magic, then frames of one table-of-contents
// byte and the mode's speech bits, 20 ms each at 8000 Hz.
namespace AmrClip {

constexpr int kSampleRate = 8000;
constexpr int kFrameSamples = 160;
// Clips come from other people: at most five minutes, and a file no larger
// than the longest frames of that take (each frame is 20 ms, decoded 320 bytes).
constexpr int kMaxFrames = 5 * 60 * 50;
constexpr int kMaxClipBytes = 6 + kMaxFrames * 32;

// The magic at the start of every clip.
QByteArray magic();
// Decodes the clip with an opencore-amrnb decoder into 16-bit mono PCM
// (native byte order); false for a file without the magic, with a frame cut
// short, or over the caps. Frames of an unknown mode decode as silence.
bool decode(void* decoder, const QByteArray& clip, QByteArray& pcm);

} // namespace AmrClip
