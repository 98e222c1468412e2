#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

// Writes frames of one size as an animated GIF that loops for ever. GIF keeps
// one bit of transparency: pixels below half opacity become transparent, the
// others lose their opacity. At most 255 colours; more are reduced evenly.
class GifWriter {
public:
    // Empty when there are no frames or they differ in size.
    static QByteArray write(const QVector<QImage>& frames, int delayMs);
};
