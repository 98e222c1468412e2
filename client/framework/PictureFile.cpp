/*
 * Reads pictures in two steps: decodeSize judges the header and picks the size, then the reader
 * decodes at that size. readPictureFileLater runs the same read on Qt's global pool and hands the
 * result back through answerOnGuiThread. readPictureFileSoon chooses between the two by the
 * picture's own pixel count.
 */
#include "client/framework/PictureFile.h"

#include "client/framework/PoolWork.h"

#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

namespace {

// Makes the size rule for a box: 4000 x 1000 into 1024 x 1024 gives 1024 x 256. A thin picture's
// short side can come out as 0, as with 5000 x 2, so it is held at 1.
std::function<QSize(const QSize&)> into(const QSize& box)
{
    return [box](const QSize& size) {
        if (box.isEmpty() || (size.width() <= box.width() && size.height() <= box.height()))
            return size;
        return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
}

// The size to decode at, judged from the header; invalid to refuse.
QSize decodeSize(QImageReader& reader, const std::function<QSize(const QSize&)>& sizeOf, qint64 maxPixels)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    // Counted in 64 bits, as the product of two header values can overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxPixels)
        return QSize();
    // The rule may come from the caller, so its answer is checked like the header's size.
    const QSize target = sizeOf(size);
    if (!target.isValid() || target.isEmpty())
        return QSize();
    // Scaling after a whole decode holds the whole picture first.
    if (target != size && pixels > kWholeDecodePixelCap &&
        !reader.supportsOption(QImageIOHandler::ScaledSize))
        return QSize();
    return target;
}

} // namespace

QSize pictureFileSize(const QString& path, const QSize& box, qint64 maxPixels, QSize* source)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Filled in before the caps are judged, so a picture refused for its size still reports it.
    if (source)
        *source = reader.size();
    return decodeSize(reader, into(box), maxPixels);
}

QImage readPictureFileAt(const QString& path, const std::function<QSize(const QSize&)>& sizeOf,
                         qint64 maxPixels)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize target = decodeSize(reader, sizeOf, maxPixels);
    if (!target.isValid())
        return QImage();
    if (target != reader.size())
        reader.setScaledSize(target);
    return reader.read();
}

QImage readPictureFile(const QString& path, const QSize& box, qint64 maxPixels)
{
    return readPictureFileAt(path, into(box), maxPixels);
}

PictureRead readPictureFileSoon(QObject* receiver, const QString& path, const QSize& box, QImage* now,
                                QSize* shown, std::function<void(const QImage&)> later, QSize* source)
{
    QSize own;
    *shown = pictureFileSize(path, box, kPicturePixelCap, &own);
    if (source)
        *source = own;
    if (!shown->isValid())
        return PictureRead::None;
    // The limit is 524,288 pixels: 800 x 600 has 480,000 and is read now, 1024 x 768 has 786,432
    // and goes to the pool.
    if (qint64(own.width()) * own.height() <= kReadAtOncePixels) {
        *now = readPictureFile(path, box, kPicturePixelCap);
        return PictureRead::Now;
    }
    readPictureFileLater(receiver, path, box, std::move(later));
    return PictureRead::Later;
}

void readPictureFileLater(QObject* receiver, const QString& path, const QSize& box,
                          std::function<void(const QImage&)> done)
{
    // A weak pointer, since the receiver may be destroyed while the pool works; the read itself
    // still runs to its end.
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start(QRunnable::create([guard, path, box, done = std::move(done)] {
        const QImage image = readPictureFile(path, box, kPicturePixelCap);
        answerOnGuiThread(guard, [image, done] { done(image); });
    }));
}
