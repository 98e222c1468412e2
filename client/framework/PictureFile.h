#pragma once

#include <QSize>
#include <QtGlobal>

#include <functional>

class QImage;
class QObject;
class QString;

// Pictures from other people read with caps: the header decides before any
// pixel is decoded, and only the picture scaled into its box is kept. Qt 5
// has no allocation limit of its own, and a small file can describe a huge
// picture (a 20000 x 20000 PNG of one colour takes 1.2 MB).

// Pixels a picture may have at most: read on a pool thread, or on the user's
// own request (viewer, copy, save).
constexpr qint64 kPicturePixelCap = 64 * 1024 * 1024;
// Pictures read on the GUI thread where they are shown.
constexpr qint64 kInlinePixelCap = 16 * 1024 * 1024;
// Avatars, read where they are shown, into kAvatarBox.
constexpr qint64 kAvatarPixelCap = 4 * 1024 * 1024;
constexpr QSize kAvatarBox(256, 256);
// Formats that cannot scale while decoding are decoded whole before they are
// scaled: only up to this.
constexpr qint64 kWholeDecodePixelCap = 4 * 1024 * 1024;

// The picture in the file (format judged by the content), scaled down into
// box with its aspect ratio kept when it is larger; an empty box keeps the
// size. Null when the file is no picture, when it is over maxPixels, or when
// scaling it would decode it whole over kWholeDecodePixelCap. Any thread.
QImage readPictureFile(const QString& path, const QSize& box, qint64 maxPixels);
// The same with the size to read at chosen from the picture's own size.
QImage readPictureFileAt(const QString& path, const std::function<QSize(const QSize&)>& sizeOf,
                         qint64 maxPixels);

// The size readPictureFile would give, from the header alone; invalid when it
// would give a null picture. source, when given, receives the picture's own size.
QSize pictureFileSize(const QString& path, const QSize& box, qint64 maxPixels, QSize* source = nullptr);

// readPictureFile on a pool thread with kPicturePixelCap; done runs on the GUI
// thread afterwards, unless receiver is gone by then.
void readPictureFileLater(QObject* receiver, const QString& path, const QSize& box,
                          std::function<void(const QImage&)> done);

// Pictures up to this many pixels of their own are read at once.
constexpr qint64 kReadAtOncePixels = 512 * 1024;
// A small picture read at once into now (Now); a larger one read by
// readPictureFileLater, which hands it to later (Later); nothing read when the
// header already refuses it (None). shown receives the size from the header;
// source, when given, the picture's own size.
enum class PictureRead { None, Now, Later };
PictureRead readPictureFileSoon(QObject* receiver, const QString& path, const QSize& box, QImage* now,
                                QSize* shown, std::function<void(const QImage&)> later,
                                QSize* source = nullptr);
