/*
 * Tests login input by length, leaves the characters to validators, and loads avatars with a
 * built-in fallback.
 */
#include "client/app/LogInInput.h"

#include "client/framework/AvatarPicture.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperFile.h"

#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QString>

bool isMobileAccount(const QString& text)
{
    return text.size() == 11;
}

QValidator* newMobileValidator(QObject* parent)
{
    // A partial number such as "13" counts as intermediate, so typing can go on; "2" is refused.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(1[\\d]{10})$")), parent);
}

bool isValidPasswordLength(const QString& text)
{
    return text.size() >= 6 && text.size() <= 16;
}

QPixmap loadAvatarPixmap(const QString& path)
{
    const QPixmap fallback(QStringLiteral(":/Res/Avatar/118.png"));
    // No path means no file, so this returns before the removal below.
    if (path.isEmpty())
        return fallback;
    const QPixmap pixmap = QPixmap::fromImage(readAvatarFile(path));
    if (!pixmap.isNull())
        return pixmap;
    OHelper::RemoveFile(path.toStdString());
    return fallback;
}
