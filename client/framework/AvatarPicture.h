#pragma once

class QImage;
class QString;

// Avatars are round: the built-in pictures are discs, and a user's photo is
// cut to the same disc wherever it is shown. GUI thread or any thread.

// The largest disc centred in the picture, transparent around it; a null
// picture stays null.
QImage roundAvatar(const QImage& picture);
// A photo file read as readPictureFile reads avatars, round; null when the
// file gives no picture.
QImage readAvatarFile(const QString& path);
