/*
 * Turns an address into a mailto URL or into escaped HTML text.
 */
#include "client/contacts/MailLink.h"

QUrl mailtoUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    // One such character anywhere refuses the whole address; nothing is stripped out.
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || QStringLiteral("?&<>\"'").contains(c))
            return QUrl();
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(trimmed);
    return url;
}

QString mailHtml(const QString& address)
{
    return address.toHtmlEscaped();
}
