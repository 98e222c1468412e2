#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <string>

struct EMOSTRUCT;

// One page of the emoticon picker: the emoticons of one set in a grid of
// equal cells, drawn once. The cell under the mouse is highlighted; a click
// on it reports the emoticon's id. Cells past the last emoticon and the band
// between the grid and the view's edges are inert.
class FaceGridView : public QWidget {
    Q_OBJECT
public:
    explicit FaceGridView(QWidget* parent = nullptr);
    ~FaceGridView() override;

    // The set (owned by the emoticon table) and the cell size; draws the
    // grid for the view's present size. Only the first call draws.
    void setFaces(const EMOSTRUCT* faces, int count, const QSize& cell);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // The cells' area inside the view, centred left to right, at the top.
    const QRect& gridRect() const { return m_gridRect; }

signals:
    void clicked(const std::string& emoId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawGrid();
    // The index of the cell at pos, count outside the grid; sets the hover rectangle.
    int cellAt(const QPoint& pos);
    QPixmap faceImage(int index) const;

    const EMOSTRUCT* m_faces = nullptr;
    int m_count = 0;
    int m_rows = 0;
    int m_cols = 0;
    QSize m_cell;
    QPixmap m_grid;
    QRect m_gridRect;
    int m_hoverIndex = -1;
    QRect m_hoverRect;
    QPixmap m_hoverPixmap;
};
