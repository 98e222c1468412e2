#pragma once

#include <QString>
#include <QSyntaxHighlighter>

// Marks the words of a history search in a text view, whatever their case,
// with an orange background merged into the document. Made with the
// QTextEdit as parent.
class SrchSytxHlighter : public QSyntaxHighlighter {
public:
    explicit SrchSytxHlighter(QObject* parent);

    // Stores the text as a pattern: the expression's special characters
    // escaped, each blank standing for any white space. Starts no pass.
    void setSearchText(const QString& text);
    const QString& searchPattern() const { return m_pattern; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QString m_pattern;
};
