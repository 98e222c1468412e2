/*
 * Parses the table text into named colours and picture rows, one line at a time. read() drops what
 * an earlier call left, then stops at the first bad line, whose number fail() puts into the
 * message; rows before it stay in m_rows. An icon's colour is resolved while its line is read, so
 * the colour must be defined further up, whereas options stay text and are looked up through
 * colour() at render time.
 */
#include "PictureTable.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

bool parseSize(const QString& text, QSize& size)
{
    // The first digit must be 1 to 9, so "0x4" and "16" are refused.
    static const QRegularExpression pattern("^([1-9][0-9]*)x([1-9][0-9]*)$");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return true;
}

bool parseKind(const QString& text, PictureRow::Kind& kind)
{
    if (text == "icon")
        kind = PictureRow::Icon;
    else if (text == "emoji")
        kind = PictureRow::Emoji;
    else if (text == "svg")
        kind = PictureRow::Svg;
    else
        return false;
    return true;
}

} // namespace

QString PictureRow::pathAt(int scale) const
{
    if (scale == 1)
        return path;
    // Cuts off four characters, so it relies on the path ending in ".png".
    return path.left(path.size() - 4) + QString("@%1x.png").arg(scale);
}

bool PictureTable::read(QTextStream& in)
{
    m_rows.clear();
    m_colours.clear();
    m_error.clear();
    QSet<QString> paths;
    for (int number = 1; !in.atEnd(); ++number) {
        if (!readLine(in.readLine(), number))
            return false;
        // readLine() also succeeds on blank, comment and colour lines; the line number tells
        // whether this one added a picture.
        if (!m_rows.isEmpty() && m_rows.last().line == number) {
            if (paths.contains(m_rows.last().path))
                return fail(number, "picture listed twice: " + m_rows.last().path);
            paths.insert(m_rows.last().path);
        }
    }
    return true;
}

QColor PictureTable::colour(const QString& value) const
{
    if (m_colours.contains(value))
        return m_colours.value(value);
    // QColor alone would also accept names such as "red"; the pattern keeps names to those of the
    // table.
    static const QRegularExpression hex("^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$");
    return hex.match(value).hasMatch() ? QColor(value) : QColor();
}

bool PictureTable::readLine(const QString& line, int number)
{
    // A comment fills the line or starts with a lone "#"; "#2888e2" is a colour.
    static const QRegularExpression comment("^\\s*#|\\s#(\\s|$)");
    const int at = line.indexOf(comment);
    const QString text = at < 0 ? line : line.left(at);
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    if (words[0] == "colour") {
        if (words.size() != 3 || !colour(words[2]).isValid())
            return fail(number, "expected: colour <name> <#rrggbb>");
        // The value may itself name an earlier colour, and a repeated name replaces the old value.
        m_colours.insert(words[1], colour(words[2]));
        return true;
    }
    PictureRow row;
    row.line = number;
    row.path = words[0];
    // The path is later joined to the output folder, hence no leading slash and no "..", not even
    // within a name like "a..b.png".
    if (!(row.path.endsWith(".png") || row.path.endsWith(".gif")) || row.path.startsWith('/') ||
        row.path.contains(".."))
        return fail(number, "a picture is a relative path ending in .png or .gif: " + row.path);
    if (words.size() < 4 || !parseKind(words[1], row.kind))
        return fail(number, "expected: <path> icon|emoji|svg <source> ...");
    row.source = words[2];
    int next = 3;
    // Icons carry a colour before the size, which moves the size from the fourth word to the
    // fifth.
    if (row.kind == PictureRow::Icon) {
        row.colour = colour(words[3]);
        if (!row.colour.isValid())
            return fail(number, "unknown colour: " + words[3]);
        ++next;
    }
    if (next >= words.size() || !parseSize(words[next], row.size))
        return fail(number, "expected a size <width>x<height>");
    for (++next; next < words.size(); ++next) {
        // Splits at the first "=": "px=14" gives "px" and "14". A word without one, or starting
        // with one, becomes a key with an empty value. When an option is repeated the last one
        // counts.
        const int equals = words[next].indexOf('=');
        if (words[next] == "only1x")
            row.doubleSize = false;
        else if (equals <= 0)
            row.options.insert(words[next], QString());
        else
            row.options.insert(words[next].left(equals), words[next].mid(equals + 1));
    }
    if (row.animated()) {
        if (row.kind != PictureRow::Svg || row.options.value("frames").toInt() <= 0)
            return fail(number, "an animation is an svg row with frames=<count>");
        row.doubleSize = false;
    }
    m_rows.append(row);
    return true;
}

bool PictureTable::fail(int line, const QString& message)
{
    m_error = QString("line %1: %2").arg(line).arg(message);
    return false;
}
