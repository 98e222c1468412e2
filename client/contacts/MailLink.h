#pragma once

#include <QString>
#include <QUrl>

// The mailto: link of an organisation member's address, built as a URL; an
// empty URL for an address that could add headers or break out of the link
// (?, &, <, >, quotes, control characters) or is empty.
QUrl mailtoUrl(const QString& address);
// The address as HTML text.
QString mailHtml(const QString& address);
