#pragma once

#include <QColor>

// Colours the chat view paints with.
namespace ChatColours {

inline QColor readLabel()
{
    return QColor(0x14, 0x9c, 0x1a); // "已读", "全部已读"
}
inline QColor unreadLabel()
{
    return QColor(0xee, 0x6f, 0x0b); // "未读", "全部未读", "%1人未读"
}
inline QColor failedLabel()
{
    return QColor(0xe5, 0x39, 0x35); // "未保存"
}
inline QColor objectButton()
{
    return QColor(0x27, 0x86, 0xe4); // the buttons of inline objects
}

} // namespace ChatColours
