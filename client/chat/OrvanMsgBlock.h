#pragma once

#include <QObject>

#include <string>

// One segment of a composed or written message: plain text (kind 0) or an
// @-mention (kind 1, the text "@" + name + " "), UTF-8. A QObject used as a
// value: copies get a fresh QObject base without parent.
class OrvanMsgBlock : public QObject {
    Q_OBJECT
public:
    explicit OrvanMsgBlock(int kind);
    explicit OrvanMsgBlock(const QString& text);
    OrvanMsgBlock(const OrvanMsgBlock& other);
    OrvanMsgBlock& operator=(const OrvanMsgBlock& other);
    ~OrvanMsgBlock() override;

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    std::string text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    void appendText(const std::string& text) { m_text += text; }
    void clearText() { m_text.clear(); }

private:
    int m_kind = 0;
    std::string m_text;
};
