#pragma once

#include <QRect>
#include <QString>

class QPainter;
class QPixmap;

// A clickable place inside a chat paragraph or object. An id of 0 or less
// is inactive: neither drawn nor hit. The owner lays out rect before drawing.
class TxButton {
public:
    enum Flag { Hovered = 1, Pressed = 2 };

    explicit TxButton(int id = 0, const QString& caption = QString());
    virtual ~TxButton();
    // The caption in "微软雅黑" 9 points, underlined while hovered or pressed,
    // in the painter's pen.
    virtual void draw(QPainter* painter);

    bool active() const { return id > 0; }

    int id = 0;
    QString caption;
    QRect rect;
    int flags = 0;
};

// The "more" picture (status pixmap 9) at rect's top left (drawn whatever
// the id; the owner leaves out what it does not show).
class TxImageButton : public TxButton {
public:
    explicit TxImageButton(int id = 0);
    void draw(QPainter* painter) override;

    const QPixmap* picture = nullptr;
};

// A 24 x 24 cell of the play/stop sprite (status pixmap 15): stopped at x 0,
// 24 or 48 (normal, hovered, pressed), playing at 72, 96 or 120.
class TxAudioButton : public TxButton {
public:
    explicit TxAudioButton(int id = 0);
    void draw(QPainter* painter) override;
    void togglePlaying() { playing = !playing; }
    // The cell's x in the sprite for the current flags and state.
    int spriteX() const;

    const QPixmap* sprite = nullptr;
    bool playing = false;
};
