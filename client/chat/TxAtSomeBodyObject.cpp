/*
 * Lays out and draws mentions as inline objects of a text document and owns their data.
 * insertMention puts one replacement character into the text, whose format carries a raw pointer
 * to the data. Qt's layout then asks intrinsicSize for the room and drawObject for the painting,
 * and both find the mention through that pointer.
 */
#include "client/chat/TxAtSomeBodyObject.h"

#include "client/chat/ChatPalette.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/WidgetHelpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCursor>
#include <QTextOption>

namespace {

// Null when the format carries no mention; both callers check for it.
TxAtSomeBodyData* mentionOf(const QTextFormat& format)
{
    return qvariant_cast<TxAtSomeBodyData*>(format.property(TxAtSomeBodyProperty));
}

} // namespace

TxAtSomeBodyObject::TxAtSomeBodyObject(QObject* parent)
    : QObject(parent), font(makeFont(QStringLiteral("微软雅黑"), ChatPalette::instance()->margin)),
      pen(ChatPalette::instance()->accent)
{}

TxAtSomeBodyObject::~TxAtSomeBodyObject() = default;

// Formats still in a document would point to destroyed data, so the mentions' text has to be gone
// before the next layout or paint.
void TxAtSomeBodyObject::clear()
{
    m_mentions.clear();
}

QSizeF TxAtSomeBodyObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const TxAtSomeBodyData* mention = mentionOf(format);
    if (!mention)
        return QSizeF(0, 0);
    const QFontMetrics metrics(font);
    return QSizeF(metrics.horizontalAdvance(mention->text), metrics.height());
}

void TxAtSomeBodyObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                    const QTextFormat& format)
{
    TxAtSomeBodyData* mention = mentionOf(format);
    if (!mention)
        return;
    const QRect drawn = rect.toRect();
    // Each paint renews the rectangle that clicks are tested against, so it follows the text when
    // the layout moves it.
    mention->setRect(drawn.x(), drawn.y(), drawn.width(), drawn.height());
    painter->setPen(pen);
    painter->drawText(rect, mention->text, QTextOption());
}

TxAtSomeBodyData* TxAtSomeBodyObject::insertMention(QTextCursor& cursor, uint32_t uid, const QString& name,
                                                    bool baseline)
{
    // Held by pointer, so the address stored in the format stays valid when the vector grows.
    m_mentions.push_back(std::make_unique<TxAtSomeBodyData>());
    TxAtSomeBodyData* mention = m_mentions.back().get();
    mention->uid = uid;
    mention->name = name;
    mention->text = QStringLiteral("@") + name + QStringLiteral(" ");
    QTextCharFormat format;
    format.setObjectType(TxAtSomeBodyObjectType);
    if (baseline)
        format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(TxAtSomeBodyProperty, QVariant::fromValue(mention));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    return mention;
}
