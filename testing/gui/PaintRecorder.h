#pragma once

#include <QColor>
#include <QPaintDevice>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace ovtest {

// A paint device that keeps what was painted on it instead of pixels: each
// text with its pen colour, position and width, each filled rectangle with its
// brush colour, each picture's source and target. Delegates' rules are
// checked on it:
//   PaintRecorder rec(QSize(280, 59));
//   { QPainter p(&rec); delegate.paint(&p, option, index); }
//   EXPECT_TRUE(rec.findText("99+"));
class PaintRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QColor pen;
        QPointF baseline;
        qreal width = 0;
        qreal pointSize = 0;
    };
    struct Fill {
        QRectF rect;
        QColor brush;
    };
    // Which part of a picture went where.
    struct Picture {
        QRectF source;
        QRectF target;
    };

    explicit PaintRecorder(const QSize& size);
    ~PaintRecorder() override;

    const std::vector<Text>& texts() const { return m_texts; }
    const std::vector<Fill>& fills() const { return m_fills; }
    const std::vector<Picture>& pictures() const { return m_pictures; }
    // The first text that equals `text`, or null.
    const Text* findText(const QString& text) const;
    // All texts in painting order, joined by "|".
    QString allText() const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    friend class Engine;

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
    std::vector<Text> m_texts;
    std::vector<Fill> m_fills;
    std::vector<Picture> m_pictures;
};

} // namespace ovtest
