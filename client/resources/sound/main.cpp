// Writes the new-message sound: a soft two-note chime (C6, then G6), each note
// a few bell-like partials with their own decay, as 16-bit mono PCM WAV.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int kRate = 44100;
const double kSeconds = 0.72;
const double kPi = 3.14159265358979323846;

// The ratio multiplies the note's frequency. The highest partial, 1567.98 * 4.2 or about 6586 Hz,
// stays well below half the sample rate.
struct Partial {
    double ratio;
    double level;
    double decay; // seconds to fall to 1/e
};

const Partial kPartials[] = {{1.0, 1.0, 0.20}, {2.0, 0.26, 0.11}, {3.0, 0.09, 0.07}, {4.2, 0.05, 0.04}};

struct Note {
    double start;
    double frequency;
    double level;
};

const Note kNotes[] = {{0.0, 1046.50, 0.85}, {0.13, 1567.98, 1.0}};

double noteAt(const Note& note, double t)
{
    if (t < 0)
        return 0;
    // Rises along a half cosine for 4 ms, reaching 0.5 at 2 ms; a sudden start would click.
    const double attack = t < 0.004 ? 0.5 - 0.5 * std::cos(kPi * t / 0.004) : 1.0;
    double value = 0;
    for (const Partial& p : kPartials)
        value += p.level * std::exp(-t / p.decay) * std::sin(2 * kPi * note.frequency * p.ratio * t);
    return note.level * attack * value;
}

void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Copies exactly four characters, without the terminating zero.
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

std::vector<double> chime()
{
    std::vector<double> samples(size_t(kSeconds * kRate));
    double peak = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        double value = 0;
        for (const Note& note : kNotes)
            value += noteAt(note, t - note.start);
        const double tail = kSeconds - t;
        // Fades the last 50 ms to silence: 25 ms before the end the factor is 0.5.
        samples[i] = value * (tail < 0.05 ? tail / 0.05 : 1.0);
        peak = std::fmax(peak, std::fabs(samples[i]));
    }
    // The peak of the overlapping notes is known only after the loop. Scaled to 0.6, it becomes
    // 19660 of 32767.
    for (double& s : samples)
        s *= 0.6 / peak;
    return samples;
}

std::vector<uint8_t> wavFile(const std::vector<double>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // Counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the data
    // header, then the samples.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    // Bytes per second, then bytes per sample frame and bits per sample.
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (double s : samples)
        put16(out, unsigned(int16_t(std::lround(s * 32767))) & 0xffff);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvan-make-sound <file.wav>\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = wavFile(chime());
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the test, so the file is closed after a short write too; buffered
    // data may also fail only at this point.
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
