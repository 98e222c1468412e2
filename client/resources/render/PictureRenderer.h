#pragma once

#include <QImage>
#include <QString>
#include <QVector>

class PictureTable;
struct PictureRow;

// Paints the pictures of the table: icons from the glyphs of "Material Icons"
// (named by their ligature, "warning"), emoticons from "Noto Color Emoji"
// (code points), and our own SVG files (with {placeholders} filled from the
// row's options). Needs a QGuiApplication; the fonts come from fontconfig.
class PictureRenderer {
public:
    PictureRenderer(const PictureTable& table, const QString& svgFolder);

    // The picture at 1x or 2x; a null image with error() set when the row
    // cannot be made (unknown glyph, option or placeholder, bad SVG).
    QImage render(const PictureRow& row, int scale);
    // The frames of an animation: the SVG with {frame} set to 0, 1, ... in
    // turn; empty with error() set when one cannot be made.
    QVector<QImage> renderFrames(const PictureRow& row);
    const QString& error() const { return m_error; }

private:
    QImage renderIcon(const PictureRow& row, int scale);
    QImage renderEmoji(const PictureRow& row, int scale);
    QImage renderSvg(const PictureRow& row, int scale);
    // The emoji's picture at the font's own size, cut to what it paints.
    QImage emojiGlyph(const QString& codePoints);
    bool checkOptions(const PictureRow& row, const QStringList& known);
    QImage fail(const QString& message);

    const PictureTable& m_table;
    QString m_svgFolder;
    QString m_error;
};
