/*
 * Paints one table row as a QImage, either from a single font glyph or from an SVG file with its
 * placeholders filled in. The two public entry points clear m_error and pass the row to a private
 * painter; a refusal goes through fail(), which keeps the reason and returns a null image, so a
 * caller tests the image first and then reads the error. Both glyph kinds rely on
 * singleGlyphLine() to refuse text that the wanted font cannot draw by itself. Sizes and lengths
 * in a row are meant at 1x and are multiplied by the scale before painting, so the 2x picture is
 * painted afresh and not enlarged.
 */
#include "PictureRenderer.h"

#include "PictureTable.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QtMath>

namespace {

const char kIconFamily[] = "Material Icons";
const char kEmojiFamily[] = "Noto Color Emoji";
// The size at which the emoji font holds its bitmaps: no scaling on the way in.
const int kEmojiPixelSize = 109;

QImage transparentImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The text laid out in one line of the family alone; the line is valid only
// when the text became exactly one glyph of that family.
QTextLine singleGlyphLine(QTextLayout& layout, const QString& family, int pixelSize)
{
    // The caller owns the layout and must keep it alive, because the returned line points into it
    // and the caller draws through it.
    QFont font(family);
    font.setPixelSize(pixelSize);
    // Without NoFontMerging Qt would fetch missing glyphs from other fonts.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    layout.setFont(font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyph index 0 is a font's sign for a missing character, and the family test catches Qt
    // putting another font in place of one that is not installed. An icon name passes because its
    // ligature turns the letters into one glyph; a name without a ligature stays several glyphs.
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 || runs[0].glyphIndexes()[0] == 0 ||
        runs[0].rawFont().familyName() != family)
        return QTextLine();
    return line;
}

// Finds the smallest rectangle around the pixels that are not fully transparent, or a null one if
// there are none. It reads rows as QRgb, so the image must have 32-bit pixels with alpha. The
// edges start inside out, so the first painted pixel sets all four: a lone pixel at (3, 5) gives a
// 1x1 rectangle there.
QRect paintedRect(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Scaled to fit the box, keeping its proportions, centred in it.
void drawFitted(QPainter& painter, const QImage& image, const QRectF& box)
{
    // A 136x128 image in a 22x22 box becomes 22x20.7, rounded to 22x21, and is drawn half a pixel
    // below the top of the box. The image is scaled before drawing because smooth scaling averages
    // the source pixels, which matters when shrinking this much.
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QImage scaled = image.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPointF at(box.x() + (box.width() - scaled.width()) / 2.0,
                     box.y() + (box.height() - scaled.height()) / 2.0);
    painter.drawImage(at, scaled);
}

} // namespace

// The table is held by reference and must outlive the renderer.
PictureRenderer::PictureRenderer(const PictureTable& table, const QString& svgFolder)
    : m_table(table), m_svgFolder(svgFolder)
{}

QImage PictureRenderer::render(const PictureRow& row, int scale)
{
    m_error.clear();
    switch (row.kind) {
    case PictureRow::Icon:
        return renderIcon(row, scale);
    case PictureRow::Emoji:
        return renderEmoji(row, scale);
    case PictureRow::Svg:
        return renderSvg(row, scale);
    }
    return fail("unknown kind");
}

QVector<QImage> PictureRenderer::renderFrames(const PictureRow& row)
{
    m_error.clear();
    // Works on a copy, since "frames" and "delay" steer the animation and renderSvg() refuses
    // options that have no placeholder. A missing or unreadable count gives no frames and no error
    // text; PictureTable refuses such rows when reading.
    PictureRow frameRow = row;
    const int count = frameRow.options.take("frames").toInt();
    frameRow.options.remove("delay");
    QVector<QImage> frames;
    for (int frame = 0; frame < count; ++frame) {
        // Replaces the number of the frame before, so frames=2 renders with 0 and then 1.
        frameRow.options.insert("frame", QString::number(frame));
        const QImage image = renderSvg(frameRow, 1);
        if (image.isNull())
            return {};
        frames.append(image);
    }
    return frames;
}

QImage PictureRenderer::renderIcon(const PictureRow& row, int scale)
{
    if (!checkOptions(row, {"px", "bg", "radius"}))
        return QImage();
    // Without px the glyph takes the shorter side: a 24x16 row gives 16, laid out at 32 for scale
    // 2. Text that is no number becomes 0 and is refused below.
    const int px =
        row.options.value("px", QString::number(qMin(row.size.width(), row.size.height()))).toInt();
    if (px <= 0)
        return fail("px must be a positive number of pixels");
    QTextLayout layout(row.source);
    const QTextLine line = singleGlyphLine(layout, kIconFamily, px * scale);
    if (!line.isValid())
        return fail(QString("\"%1\" is no glyph of %2").arg(row.source, kIconFamily));

    QImage image = transparentImage(row.size * scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (row.options.contains("bg")) {
        const QColor background = m_table.colour(row.options.value("bg"));
        if (!background.isValid())
            return fail("unknown colour: " + row.options.value("bg"));
        // A missing radius reads as 0 and gives square corners.
        const qreal radius = row.options.value("radius").toDouble() * scale;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(image.rect()), radius, radius);
        painter.fillPath(shape, background);
    }
    painter.setPen(row.colour);
    // Centres the line's advance width and height, not the pixels the glyph paints.
    const QPointF origin((image.width() - line.naturalTextWidth()) / 2.0,
                         (image.height() - line.height()) / 2.0);
    layout.draw(&painter, origin);
    return image;
}

QImage PictureRenderer::renderEmoji(const PictureRow& row, int scale)
{
    if (!checkOptions(row, {"badge", "mirror", "pad"}))
        return QImage();
    QImage glyph = emojiGlyph(row.source);
    if (glyph.isNull())
        return QImage();
    // Mirrored before the badge is added, so the badge keeps its own direction.
    if (row.options.contains("mirror"))
        glyph = glyph.mirrored(true, false);

    QImage image = transparentImage(row.size * scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal pad = row.options.value("pad", "1").toDouble() * scale;
    const QRectF box = QRectF(image.rect()).adjusted(pad, pad, -pad, -pad);
    drawFitted(painter, glyph, box);
    if (row.options.contains("badge")) {
        const QImage badge = emojiGlyph(row.options.value("badge"));
        if (badge.isNull())
            return QImage();
        // On a white round plate, so it stands apart from the first one.
        const QSizeF size = box.size() * 0.5;
        // The plate is half the box and shares its bottom right corner. For 40x40 at 1x with the
        // default pad the box is 38x38 at (1, 1), the plate 19x19 at (20, 20), and the badge gets
        // 14.44 pixels a side inside it.
        const QRectF plate(box.bottomRight() - QPointF(size.width(), size.height()), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(plate);
        drawFitted(painter, badge,
                   plate.adjusted(size.width() * 0.12, size.height() * 0.12, -size.width() * 0.12,
                                  -size.height() * 0.12));
    }
    return image;
}

QImage PictureRenderer::emojiGlyph(const QString& codePoints)
{
    QVector<uint> ucs4;
    for (const QString& part : codePoints.split('-')) {
        bool ok = false;
        // Parts are hexadecimal; an empty part, as in "1f642-", fails here too.
        ucs4.append(part.toUInt(&ok, 16));
        if (!ok || ucs4.last() == 0)
            return fail("bad code points: " + codePoints);
    }
    const QString text = QString::fromUcs4(ucs4.constData(), ucs4.size());
    QTextLayout layout(text);
    const QTextLine line = singleGlyphLine(layout, kEmojiFamily, kEmojiPixelSize);
    if (!line.isValid())
        return fail(QString("%1 is no single glyph of %2").arg(codePoints, kEmojiFamily));
    // Leaves four pixels on each side, so that ink reaching past the line's box is not cut off
    // before it is measured.
    QImage canvas = transparentImage(QSize(qCeil(line.naturalTextWidth()) + 8, qCeil(line.height()) + 8));
    {
        QPainter painter(&canvas);
        layout.draw(&painter, QPointF(4, 4));
    }
    const QRect painted = paintedRect(canvas);
    if (painted.isEmpty())
        return fail(codePoints + " paints nothing");
    // Cropping to the ink makes the fitting in drawFitted() go by what is visible and not by the
    // font's own spacing.
    return canvas.copy(painted);
}

QImage PictureRenderer::renderSvg(const PictureRow& row, int scale)
{
    QFile file(m_svgFolder + "/" + row.source);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read " + file.fileName());
    QString svg = QString::fromUtf8(file.readAll());
    for (auto option = row.options.cbegin(); option != row.options.cend(); ++option) {
        const QString placeholder = "{" + option.key() + "}";
        // An option the file does not use is an error, so a misspelt name does not go unnoticed.
        if (!svg.contains(placeholder))
            return fail(QString("%1 has no placeholder %2").arg(row.source, placeholder));
        const QColor colour = m_table.colour(option.value());
        // Colour names of the table and hex values are written as "#rrggbb", without alpha; other
        // text, such as a frame number, goes in as it stands.
        svg.replace(placeholder, colour.isValid() ? colour.name(QColor::HexRgb) : option.value());
    }
    // Matches only letters, digits and underscores between braces, so a style block like
    // "{fill:red}" is not mistaken for a placeholder.
    const QRegularExpressionMatch left = QRegularExpression("\\{[A-Za-z0-9_]+\\}").match(svg);
    if (left.hasMatch())
        return fail(QString("%1: no value for %2").arg(row.source, left.captured()));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return fail(row.source + " is no valid SVG");
    QImage image = transparentImage(row.size * scale);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    return image;
}

bool PictureRenderer::checkOptions(const PictureRow& row, const QStringList& known)
{
    for (auto option = row.options.cbegin(); option != row.options.cend(); ++option) {
        if (!known.contains(option.key())) {
            fail("unknown option " + option.key());
            return false;
        }
    }
    return true;
}

// Returns a null image so that painters can write "return fail(...)"; checkOptions() uses it for
// the message alone.
QImage PictureRenderer::fail(const QString& message)
{
    m_error = message;
    return QImage();
}
