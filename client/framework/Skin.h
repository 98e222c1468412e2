#pragma once

#include "client/framework/WndDescription.h"

#include <QColor>
#include <QPixmap>

#include <map>
#include <memory>

class QPainter;
class QRect;
class ResourcePack;

// The process-wide skin that every skinned window reads: the default window
// description, the theme colour and the status pictures. Its start-up mounts
// the resource packs from the program's "Resource" folder and installs the
// application style and the global style sheet.
class Skin {
public:
    // The skin; created on the first call that allows it, null before that.
    static Skin* instance(bool create);

    // Once, after the application font is set and before any window exists.
    // A missing or damaged pack or style sheet only leaves the program
    // unskinned; true. The packs come from the program's "Resource" folder,
    // or from the given one.
    bool init();
    bool init(const QString& packFolder);
    // Starts reading and checking the packs on a thread of their own, for
    // the init of the same folder to mount: callable before the application
    // exists, so that they are read while it starts; the calling thread
    // stays Qt's main thread. Once.
    static void preloadPacks();
    static void preloadPacks(const QString& packFolder);

    // The theme frame of a window background: the frame picture round the
    // rectangle and the theme colour inside it.
    void paintFrame(QPainter* painter, const QRect& rect) const;
    // True when the colour differs from the current one and replaced it.
    bool setThemeColor(const QColor& colour);

    const QColor& themeColor() const { return m_themeColor; }
    // ":/wnd/window.xml", which every base window starts from.
    const WndDescription& defaultDescription() const { return m_defaultDescription; }
    // Filled as getStatusPixmap is asked; loaded again when the skin starts.
    std::map<int, QPixmap>& statusPixmaps() { return m_statusPixmaps; }

private:
    Skin();
    ~Skin();

    WndDescription m_defaultDescription;
    QColor m_themeColor;
    std::map<int, QPixmap> m_statusPixmaps;
    // Mounted packs by file name.
    std::map<QString, std::unique_ptr<ResourcePack>> m_packs;
};
