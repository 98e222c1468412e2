#pragma once

#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVector>

class QTextStream;

// One picture of the resource packs and how the renderer makes it.
struct PictureRow {
    enum Kind { Icon, Emoji, Svg };

    int line = 0;
    QString path; // resource path without ":/", ends in ".png" (".gif": an animation)
    Kind kind = Icon;
    QString source; // glyph name, code points ("1f642", "1f9d1-200d-1f33e") or SVG file
    QColor colour;  // icons only
    QSize size;     // at 1x
    // False for pictures that only come at 1x ("only1x"): style-sheet border
    // images with cut widths, which Qt 5 would apply to the 2x picture's pixels.
    bool doubleSize = true;
    QMap<QString, QString> options;

    // The resource path of the picture at the given scale: "a/b.png", "a/b@2x.png".
    QString pathAt(int scale) const;
    // An animated GIF made from an SVG file, once per frame (option "frames").
    bool animated() const { return path.endsWith(".gif"); }
};

// The picture table (client/resources/pictures.txt): named colours, then one
// picture a line. Colour values may name a colour of the table.
class PictureTable {
public:
    // False with error() set ("line 12: ...") on the first bad line.
    bool read(QTextStream& in);

    const QVector<PictureRow>& rows() const { return m_rows; }
    const QString& error() const { return m_error; }
    // A colour of the table by name, else parsed from "#rrggbb" / "#aarrggbb";
    // invalid when it is neither.
    QColor colour(const QString& value) const;

private:
    bool readLine(const QString& line, int number);
    bool fail(int line, const QString& message);

    QMap<QString, QColor> m_colours;
    QVector<PictureRow> m_rows;
    QString m_error;
};
