#pragma once

#include <QColor>
#include <QFont>

// The small shared painting style of chat objects and contact lists: a margin
// (the point size of mention objects) and four colours. Made on first use,
// never freed; GUI thread.
class ChatPalette {
public:
    // With create, made on the first call; otherwise null before that.
    static ChatPalette* instance(bool create = true);

    QFont font() const { return m_font; }

    const int margin = 10;
    const QColor accent = QColor(0, 124, 219); // mentions
    const QColor frame = QColor(223, 223, 223);
    const QColor headerFill = QColor(242, 242, 242);
    const QColor fourth = QColor(55, 146, 229);

private:
    ChatPalette() = default;
    QFont m_font;
};
