#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

// The text colour button of the rich-text editors' tool bars: an image with a
// bar of the current colour under the letter. A click applies the current
// colour again; the arrow part opens a grid of 48 swatches, and a pick makes
// that the current colour and applies it. Editors connect sigColorChanged.
class CFontColorBtn : public QToolButton {
    Q_OBJECT
public:
    explicit CFontColorBtn(QWidget* parent = nullptr);
    ~CFontColorBtn() override;

    // The images shown without and with the mouse over the button (the third
    // is kept only); the normal one is shown from now on.
    void setIconPaths(const QString& normal, const QString& hover, const QString& third);

signals:
    void sigColorChanged(QColor color);

protected slots:
    void slotClicked();
    // From the swatch action that was triggered.
    void slotColorChange();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPopup();
    void showImage(const QString& path);

    QString m_normalImage;
    QString m_hoverImage;
    QString m_thirdImage;
    QString m_currentImage;
    QColor m_color;
};
