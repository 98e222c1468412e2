#pragma once

#include <QFont>
#include <QObject>
#include <QPen>
#include <QTextObjectInterface>

#include <memory>
#include <vector>

class QTextCursor;
class TxAtSomeBodyData;

// Sizes and draws the @-mentions (object type 4128) of a document from the
// TxAtSomeBodyData in format property 11, in its font and the accent pen;
// without data a mention takes no space. It also owns the mention data of
// its document, so the data lives as long as the formats that point at it
// (the handler lives as long as its view or input).
class TxAtSomeBodyObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TxAtSomeBodyObject(QObject* parent = nullptr);
    ~TxAtSomeBodyObject() override;

    void setFont(const QFont& mentionFont) { font = mentionFont; }
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // Inserts a mention of uid (0 when not known) at the cursor: "@", the
    // name and a blank; baseline-aligned for the message writers.
    TxAtSomeBodyData* insertMention(QTextCursor& cursor, uint32_t uid, const QString& name, bool baseline);
    // The mentions inserted and kept; clear frees them, once their document
    // no longer holds them.
    size_t count() const { return m_mentions.size(); }
    void clear();

    QFont font;
    QPen pen;

private:
    std::vector<std::unique_ptr<TxAtSomeBodyData>> m_mentions;
};
