#pragma once

#include "client/chat/BaseChatBrowser.h"

#include <QPoint>

#include <memory>

class QColor;
class SrchSytxHlighter;

// The view of the message history, written by the base writers: every
// message flat under a coloured line with the sender's name and time, its
// body indented by 17 px; the message
// under the pointer framed in yellow while either hover switch is on; the
// search keyword highlighted while the highlighter is attached. Emits
// SrchviewScrolled after each vertical wheel step it has scrolled. GUI thread.
class MsgRecordBrowser : public BaseChatBrowser {
    Q_OBJECT
public:
    explicit MsgRecordBrowser(QWidget* parent = nullptr);
    ~MsgRecordBrowser() override;

    // The frame with compact (8 pt) headers; off clears the tool tip.
    void setHoverHighlight(bool on);
    // The frame alone; off clears the tool tip.
    void setHoverFrame(bool on);
    bool hoverFramed() const { return m_hoverHighlight || m_hoverFrame; }
    // Attaches a new highlighter to the document, or removes it.
    void setKeywordHighlight(bool on);
    // The highlighter's keyword; nothing without one.
    void setKeyword(const QString& keyword);
    SrchSytxHlighter* keywordHighlighter() const { return m_highlighter.get(); }

    // A plain line of text in the colour, then a new paragraph.
    void writePlainLine(const QString& text, const QColor& colour);

    // Writing starts again at the top.
    void clearMsgs() override;
    void insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                         int64_t timeMs) override;
    void formatBlock(QTextBlockFormat& format, TxBlockData* data) override;

signals:
    void SrchviewScrolled(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::unique_ptr<SrchSytxHlighter> m_highlighter;
    bool m_hoverHighlight = false;
    bool m_hoverFrame = false;
    QPoint m_mousePos;
};
