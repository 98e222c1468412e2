/*
 * Reads chat pictures through readPictureFile, where a null image means failure.
 */
#include "client/chat/ChatImage.h"

#include "client/framework/PictureFile.h"

#include <QImage>

bool loadChatImage(QImage& image, const QString& path)
{
    image = readPictureFile(path, kChatImageBox, kInlinePixelCap);
    return !image.isNull();
}
