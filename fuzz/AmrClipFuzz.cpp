// Voice clips under arbitrary bytes, decoded as a received clip is before it
// plays: refused, or decoded into 160 samples per frame, never a crash.

#include "client/framework/AmrClip.h"

#include <opencore-amrnb/interf_dec.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static void* const decoder = Decoder_Interface_init();
    const QByteArray clip = AmrClip::magic() + QByteArray(reinterpret_cast<const char*>(data), int(size));
    QByteArray pcm;
    if (AmrClip::decode(decoder, clip, pcm) &&
        pcm.size() % int(AmrClip::kFrameSamples * sizeof(int16_t)) != 0)
        __builtin_trap();
    return 0;
}
