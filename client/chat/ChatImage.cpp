#include "client/chat/ChatImage.h"

#include <QImage>
#include <QImageReader>

namespace {

const QSize kChatImageBox(286, 250);

} // namespace

bool loadChatImage(QImage& image, const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    if (size.width() > kChatImageBox.width() || size.height() > kChatImageBox.height())
        reader.setScaledSize(size.scaled(kChatImageBox, Qt::KeepAspectRatio));
    return reader.read(&image);
}
