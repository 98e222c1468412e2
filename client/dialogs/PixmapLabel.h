#pragma once

#include <QLabel>
#include <QPixmap>

// A label that shows a picture squeezed to its own size, with rounded
// corners (roundness in percent).
class PixmapLabel : public QLabel {
    Q_OBJECT
public:
    PixmapLabel(const QString& path, QWidget* parent, int xRound, int yRound);

    // Loads the picture of a non-empty path.
    void setPath(const QString& path);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_xRound;
    int m_yRound;
    QPixmap m_picture;
};
