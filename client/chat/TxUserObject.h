#pragma once

#include <QObject>
#include <QTextObjectInterface>

// Sizes and draws the chat objects (object type 4097) of a view's document:
// the TxObjectData in format property 1 does the work; without one the
// object takes no space and draws nothing.
class TxUserObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TxUserObject(QObject* parent = nullptr);
    ~TxUserObject() override;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
};
