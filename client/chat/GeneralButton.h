#pragma once

#include "client/chat/TxButton.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QSize>

// A button of a button row. Picture style (0): a state picture (29 pressed,
// 30 hovered, 31 normal) as a scale grid with the text centred on it. Text
// style (2): only the text, centred. Style 1 keeps a picture under 31, a
// text and a grey second text.
class GeneralButton : public TxButton {
public:
    enum Style { PictureStyle = 0, TextPictureStyle = 1, TextStyle = 2 };
    enum State { PressedPicture = 29, HoverPicture = 30, NormalPicture = 31 };

    explicit GeneralButton(int id = 0, int style = PictureStyle);
    void draw(QPainter* painter) override;
    // Picture style: the normal picture 10 px wider; style 1: width wide and
    // as high as its picture; text style: the text 4 px wider.
    QSize naturalSize() const;

    QFont font;
    int style = PictureStyle;
    QColor textColor;
    QColor secondColor;
    QString text;
    QString secondText;
    int width = 210;
    QMap<int, QPixmap> pixmaps;

private:
    const QPixmap& statePicture() const;
};
