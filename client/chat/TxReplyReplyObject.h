#pragma once

#include <QFont>
#include <QObject>
#include <QPen>
#include <QTextObjectInterface>

#include <memory>
#include <vector>

class QTextCursor;
class TxReplyReplyData;

// Sizes and draws the reply-to-reply objects (object type 4129) of a document
// from the TxReplyReplyData in format property 12: the display text in its
// font and the accent pen; without data an object takes no space. The data
// inserted through it lives as long as the handler (its view or input).
class TxReplyReplyObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TxReplyReplyObject(QObject* parent = nullptr);
    ~TxReplyReplyObject() override;

    void setFont(const QFont& replyFont) { font = replyFont; }
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // Inserts an object for the answered user with its display text at the
    // cursor, baseline-aligned.
    TxReplyReplyData* insertReply(QTextCursor& cursor, uint32_t uid, const QString& text);

    QFont font;
    QPen pen;

private:
    std::vector<std::unique_ptr<TxReplyReplyData>> m_replies;
};
