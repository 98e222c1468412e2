/*
 * Lets a document carry a reply as a single replacement character whose format points at the data.
 * insertReply creates and keeps that data, intrinsicSize measures its text for the layout, and
 * drawObject paints it and records where it landed for later hit tests.
 */
#include "client/chat/TxReplyReplyObject.h"

#include "client/chat/ChatPalette.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyData.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCursor>
#include <QTextOption>

namespace {

TxReplyReplyData* replyOf(const QTextFormat& format)
{
    // A missing property converts to a null pointer, which both callers check.
    return qvariant_cast<TxReplyReplyData*>(format.property(TxReplyReplyProperty));
}

} // namespace

TxReplyReplyObject::TxReplyReplyObject(QObject* parent) : QObject(parent)
{
    const ChatPalette* palette = ChatPalette::instance();
    font = palette->font();
    font.setPointSize(palette->margin);
    pen = QPen(palette->accent);
}

TxReplyReplyObject::~TxReplyReplyObject() = default;

QSizeF TxReplyReplyObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const TxReplyReplyData* reply = replyOf(format);
    if (!reply)
        return QSizeF(0, 0);
    const QFontMetrics metrics(font);
    return QSizeF(metrics.horizontalAdvance(reply->text), metrics.height());
}

void TxReplyReplyObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                    const QTextFormat& format)
{
    TxReplyReplyData* reply = replyOf(format);
    if (!reply)
        return;
    reply->setObjectRect(rect.toRect());
    painter->setPen(pen);
    painter->drawText(rect, reply->text, QTextOption());
}

TxReplyReplyData* TxReplyReplyObject::insertReply(QTextCursor& cursor, uint32_t uid, const QString& text)
{
    // The format stores only a raw pointer, so the data must outlive the text that refers to it.
    // Growth of the vector moves the unique_ptrs, not the objects, and earlier pointers stay
    // valid.
    m_replies.push_back(std::make_unique<TxReplyReplyData>());
    TxReplyReplyData* reply = m_replies.back().get();
    reply->uid = uid;
    reply->text = text;
    QTextCharFormat format;
    format.setObjectType(TxReplyReplyObjectType);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(TxReplyReplyProperty, QVariant::fromValue(reply));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    return reply;
}
