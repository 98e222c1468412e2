#pragma once

#include <QColor>

// The process-wide skin that every skinned window reads. Its start-up mounts
// the resource packs from the program's "Resource" folder and installs the
// application style and the global style sheet.
class Skin {
public:
    // The skin; created on the first call that allows it, null before that.
    static Skin* instance(bool create);

    // Once, after the application font is set and before any window exists.
    // A missing pack or style sheet only leaves the program unskinned.
    bool init();

    const QColor& themeColor() const { return m_themeColor; }

private:
    Skin();

    QColor m_themeColor;
};
