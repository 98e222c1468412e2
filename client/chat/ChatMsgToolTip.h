#pragma once

#include <QAbstractButton>

#include <cstdint>

// The strip along the bottom of a chat view that announces a new message
// while older ones are read: the sender's avatar and the text, elided to
// the strip. A click (clicked) brings the view to the bottom. GUI thread.
class ChatMsgToolTip : public QAbstractButton {
public:
    explicit ChatMsgToolTip(QWidget* parent = nullptr);
    ~ChatMsgToolTip() override;

    void setSenderId(uint32_t uid);
    // Elided at the right to the strip's width less 26 px ("微软雅黑" 9 pt).
    void setText(const QString& text);
    QString shownText() const { return m_text; }
    uint32_t senderId() const { return m_senderId; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_senderId = 0;
    QString m_text;
};
