#pragma once

#include <QSyntaxHighlighter>

// Turns web addresses ("http://", "https://", "ftp://", "www." or "\\" at the
// start) in a text view into underlined links: real anchors merged into the
// document, so the view reports clicks on them. Made with the QTextEdit as
// parent.
class UrlSyntaxHighlighter : public QSyntaxHighlighter {
public:
    explicit UrlSyntaxHighlighter(QObject* parent);

protected:
    void highlightBlock(const QString& text) override;
};
