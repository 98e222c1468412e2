/*
 * Turns what a QPainter does into lists of texts, fills and pictures. The painter hands its state
 * to the engine before the drawing calls that depend on it; the engine remembers pen, brush and
 * transform and adds one record per text item, filled rectangle or picture to the device. Records
 * keep painting order within their own list, but not between lists.
 */
#include "testing/gui/PaintRecorder.h"

#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>

namespace ovtest {

class PaintRecorder::Engine : public QPaintEngine {
public:
    explicit Engine(PaintRecorder* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts flagged dirty are taken over; the others keep their values from earlier
        // calls.
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Only the position goes through the transform. After translate(10, 5), a text at (2, 12)
        // is kept at (12, 17) with its width as laid out.
        m_device->m_texts.push_back(
            {item.text(), m_pen.color(), m_transform.map(p), item.width(), item.font().pointSizeF()});
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // A rectangle drawn with an outline alone leaves no record.
            if (m_brush.style() != Qt::NoBrush)
                m_device->m_fills.push_back({m_transform.mapRect(rects[i]), m_brush.color()});
        }
    }

    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF& source) override
    {
        m_device->m_pictures.push_back({source, m_transform.mapRect(r)});
    }

    void drawImage(const QRectF& r, const QImage&, const QRectF& source, Qt::ImageConversionFlags) override
    {
        m_device->m_pictures.push_back({source, m_transform.mapRect(r)});
    }

    // Polygons leave no record, so a shape that reaches the engine this way is not among the
    // fills.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

private:
    PaintRecorder* m_device;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
};

PaintRecorder::PaintRecorder(const QSize& size) : m_size(size), m_engine(std::make_unique<Engine>(this)) {}

// Defined here because unique_ptr needs the complete Engine to delete it.
PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        // A fixed resolution keeps font sizes independent of the screen: 9 points are 9 * 96 / 72
        // = 12 pixels.
        return 96;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

// The pointer leads into m_texts: painting more on the recorder can move the list and leave it
// dangling.
const PaintRecorder::Text* PaintRecorder::findText(const QString& text) const
{
    for (const Text& t : m_texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

QString PaintRecorder::allText() const
{
    QStringList all;
    for (const Text& t : m_texts)
        all << t.text;
    return all.join(QLatin1Char('|'));
}

} // namespace ovtest
