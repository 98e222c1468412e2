/*
 * Answers the document's picture requests from a short list of places. A name goes from
 * loadResource through servedPath, which gives a checked path or nothing, to addPicture, which
 * reads small files at once and leaves larger ones to a pool thread. Finished pictures are stored
 * with addResource and served from there afterwards; m_pending answers for those still being read.
 */
#include "client/framework/OutsideTextDocument.h"

#include "client/framework/PictureFile.h"
#include "client/framework/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTextEdit>
#include <QUrl>

namespace {

QString folderOf(bool perAccount, const char* sub)
{
    return QString::fromStdString(dataPath(perAccount, sub, false).string());
}

// The local path a name spells, before any check; empty for other schemes.
QString spelledPath(const QUrl& name)
{
    const QString scheme = name.scheme();
    if (scheme.isEmpty())
        return name.path();
    // A qrc name becomes Qt's resource spelling: the path /images/a.png turns into :/images/a.png.
    if (scheme == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    if (scheme == QLatin1String("file") && name.host().isEmpty())
        return name.path();
    return QString();
}

bool isInside(const QString& path, const QString& folder)
{
    // The added slash keeps siblings out: the folder /d/Image does not match /d/Image2/a.png. An
    // empty folder is refused, since the slash alone would match every absolute path.
    return !folder.isEmpty() && path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

bool isInsideAny(const QString& path, const QStringList& folders)
{
    for (const QString& folder : folders)
        if (isInside(path, folder))
            return true;
    return false;
}

} // namespace

OutsideTextDocument::OutsideTextDocument(QObject* parent) : QTextDocument(parent) {}

OutsideTextDocument::~OutsideTextDocument() = default;

OutsideTextDocument* OutsideTextDocument::install(QTextEdit* edit)
{
    auto* document = new OutsideTextDocument(edit);
    edit->setDocument(document);
    return document;
}

void OutsideTextDocument::setPictureBox(const QSize& box)
{
    m_pictureBox = box;
}

QStringList OutsideTextDocument::pictureFolders()
{
    return {folderOf(true, "Image"), folderOf(true, "blob/Cut/Pict"), folderOf(true, "cache"),
            folderOf(false, "Image")};
}

QString OutsideTextDocument::servedPath(const QUrl& name, const QStringList& folders)
{
    const QString spelled = spelledPath(name);
    if (spelled.startsWith(QLatin1String(":/")))
        return spelled;
    // The spelling first, so that nothing outside the folders is even looked at.
    const QString clean = QDir::cleanPath(spelled);
    // cleanPath has resolved any "..": /d/Image/../x.png is now /d/x.png and fails here.
    if (!QDir::isAbsolutePath(clean) || !isInsideAny(clean, folders))
        return QString();
    const QFileInfo info(clean);
    const QString real = info.canonicalFilePath();
    // The folders are resolved too, because one reached through a link would not match the
    // resolved file; a missing folder gives an empty path, which matches nothing.
    QStringList realFolders;
    for (const QString& folder : folders)
        realFolders << QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || !isInsideAny(real, realFolders) || !QFileInfo(real).isFile())
        return QString();
    return real;
}

QVariant OutsideTextDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    // Asked again while the read runs, the name gets its blank again instead of starting a second
    // read.
    const auto pending = m_pending.constFind(name);
    if (pending != m_pending.constEnd())
        return pending.value();
    const QString path = servedPath(name, pictureFolders());
    if (path.startsWith(QLatin1Char(':'))) {
        const QImage image(path);
        keep(name, image);
        return image.isNull() ? noPicture() : image;
    }
    if (!path.isEmpty())
        return addPicture(name, path);
    // Not cached: a name that comes back later is judged again.
    return noPicture();
}

QImage OutsideTextDocument::noPicture()
{
    static const QImage empty = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return empty;
}

bool OutsideTextDocument::holdsPicture(const QUrl& name)
{
    const QImage image = qvariant_cast<QImage>(resource(ImageResource, name));
    // Copies of the shared pixel keep its cache key, so a real 1 x 1 picture is still told apart.
    // The blank of a pending picture has its own key and counts as held.
    return !image.isNull() && image.cacheKey() != noPicture().cacheKey();
}

void OutsideTextDocument::keep(const QUrl& name, const QImage& image)
{
    // Qt's picture handler loads the file of a name itself when the document
    // gives no picture for it: never a null one.
    addResource(ImageResource, name, image.isNull() ? noPicture() : image);
}

QImage OutsideTextDocument::addPicture(const QUrl& name, const QString& path)
{
    QImage now;
    QSize size;
    const auto arrived = [this, name](const QImage& image) {
        m_pending.remove(name);
        keep(name, image);
        // The whole text is laid out again, as the name may stand in several places.
        markContentsDirty(0, characterCount());
    };
    if (readPictureFileSoon(this, path, m_pictureBox, &now, &size, arrived) != PictureRead::Later) {
        keep(name, now);
        return now;
    }
    // The blank has the size judged from the header, so the layout already leaves the room the
    // picture will need.
    QImage blank(size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    m_pending.insert(name, blank);
    return blank;
}
