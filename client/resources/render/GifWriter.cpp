#include "GifWriter.h"

#include <QHash>

namespace {

const int kTransparent = 0;
const int kMaxColours = 255; // index 0 is transparency

void putShort(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs codes of a fixed width, least significant bit first, into sub-blocks.
class CodeStream {
public:
    explicit CodeStream(QByteArray& out) : m_out(out) {}
    void put(int code, int width)
    {
        m_bits |= uint32_t(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            pushByte(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void finish()
    {
        if (m_count > 0)
            pushByte(char(m_bits & 0xff));
        flushBlock();
        m_out.append('\0');
    }

private:
    void pushByte(char byte)
    {
        m_block.append(byte);
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray& m_out;
    QByteArray m_block;
    uint32_t m_bits = 0;
    int m_count = 0;
};

// LZW with 8-bit minimum code size that never grows its table: a clear code
// before every run of pixels keeps all codes 9 bits wide, which every decoder
// reads. The file is larger than with a real dictionary; these are small.
void writeIndices(QByteArray& out, const QVector<uint8_t>& indices)
{
    const int clear = 256, end = 257;
    const int run = 250; // codes after a clear stay below the 512 that widens them
    out.append(char(8));
    CodeStream codes(out);
    for (int i = 0; i < indices.size(); ++i) {
        if (i % run == 0)
            codes.put(clear, 9);
        codes.put(indices[i], 9);
    }
    codes.put(end, 9);
    codes.finish();
}

QRgb opaque(QRgb pixel, int shift)
{
    const int mask = 0xff & ~((1 << shift) - 1);
    return qRgb(qRed(pixel) & mask, qGreen(pixel) & mask, qBlue(pixel) & mask);
}

// The palette of all frames, reduced until it fits; shift is the reduction.
QVector<QRgb> palette(const QVector<QImage>& frames, int& shift)
{
    for (shift = 0; shift < 8; ++shift) {
        QVector<QRgb> colours;
        QHash<QRgb, int> seen;
        for (const QImage& frame : frames) {
            for (int y = 0; y < frame.height(); ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x) {
                    if (qAlpha(row[x]) < 128)
                        continue;
                    const QRgb colour = opaque(row[x], shift);
                    if (!seen.contains(colour)) {
                        seen.insert(colour, colours.size());
                        colours.append(colour);
                    }
                }
            }
        }
        if (colours.size() <= kMaxColours)
            return colours;
    }
    return {};
}

} // namespace

QByteArray GifWriter::write(const QVector<QImage>& rawFrames, int delayMs)
{
    if (rawFrames.isEmpty())
        return {};
    const QSize size = rawFrames[0].size();
    QVector<QImage> frames;
    for (const QImage& frame : rawFrames) {
        if (frame.size() != size)
            return {};
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
    }
    int shift = 0;
    const QVector<QRgb> colours = palette(frames, shift);

    QByteArray out("GIF89a");
    putShort(out, size.width());
    putShort(out, size.height());
    out.append(char(0xf7)); // a global table of 256 colours
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = i > 0 && i <= colours.size() ? colours[i - 1] : qRgb(255, 255, 255);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    putShort(out, 0); // loop for ever
    out.append('\0');

    QHash<QRgb, int> index;
    for (int i = 0; i < colours.size(); ++i)
        index.insert(colours[i], i + 1);
    for (const QImage& frame : frames) {
        // Graphic control: restore to the background, index 0 transparent.
        out.append("\x21\xf9\x04\x09", 4);
        putShort(out, (delayMs + 5) / 10);
        out.append(char(kTransparent));
        out.append('\0');
        out.append(char(0x2c));
        putShort(out, 0);
        putShort(out, 0);
        putShort(out, size.width());
        putShort(out, size.height());
        out.append('\0');
        QVector<uint8_t> indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                indices.append(qAlpha(row[x]) < 128 ? kTransparent : index.value(opaque(row[x], shift)));
        }
        writeIndices(out, indices);
    }
    out.append(char(0x3b));
    return out;
}
