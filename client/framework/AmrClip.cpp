#include "client/framework/AmrClip.h"

#include <opencore-amrnb/interf_dec.h>

#include <cstdint>

namespace {

// Speech bytes after the table-of-contents byte, by frame type (0-7 speech
// modes, 8 comfort noise, 15 no data; others are not used).
const int kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};

} // namespace

namespace AmrClip {

QByteArray magic()
{
    return QByteArrayLiteral("#!AMR\n");
}

bool decode(void* decoder, const QByteArray& clip, QByteArray& pcm)
{
    pcm.clear();
    if (!decoder || !clip.startsWith(magic()) || clip.size() > kMaxClipBytes)
        return false;
    int at = magic().size();
    int frames = 0;
    int16_t samples[kFrameSamples];
    while (at < clip.size()) {
        const auto toc = static_cast<uint8_t>(clip[at]);
        const int length = 1 + kFrameBytes[(toc >> 3) & 0x0f];
        if (at + length > clip.size() || ++frames > kMaxFrames) {
            pcm.clear();
            return false;
        }
        Decoder_Interface_Decode(decoder, reinterpret_cast<const unsigned char*>(clip.constData() + at), samples, 0);
        pcm.append(reinterpret_cast<const char*>(samples), sizeof samples);
        at += length;
    }
    return true;
}

} // namespace AmrClip
