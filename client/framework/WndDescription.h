#pragma once

#include "client/framework/TexturePiece.h"

#include <QMargins>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;
class QPixmap;
class QRect;
struct XmlElement;

// A skinned window's description, read from an XML file under ":/wnd/": its
// form, margins, title, window buttons and painted background. A window starts
// from a copy of the skin's default and parses its own file over it, so its
// file only states what differs.
class WndDescription {
public:
    WndDescription();

    // Applies the file over the current values; false (nothing changed) when
    // it cannot be read, is not well-formed XML or has no "window" element.
    bool parse(const QString& path);
    // The theme frame when asked for, then the texture pieces in order.
    void paint(QPainter* painter, const QRect& rect) const;

    // The process's one window icon: the first "icon" that any parse met
    // (null until then, and when it could not be loaded).
    static const QPixmap& windowIcon();

    const QString& title() const { return m_title; }
    const QMargins& shadow() const { return m_shadow; }
    const QMargins& border() const { return m_border; }
    const QMargins& layoutMargins() const { return m_layoutMargins; }
    const QSize& radius() const { return m_radius; }
    const QString& layoutForm() const { return m_layoutForm; }
    const QString& sysButtonForm() const { return m_sysButtonForm; }
    // Of Qt::WindowSystemMenuHint, WindowMinimizeButtonHint, WindowMaximizeButtonHint.
    Qt::WindowFlags windowButtons() const { return m_windowButtons; }
    bool titleShown() const { return m_titleShown; }
    bool draggable() const { return m_draggable; }
    bool theme() const { return m_theme; }
    int32_t captionHeight() const { return m_captionHeight; }
    const std::vector<TexturePiece>& texture() const { return m_texture; }

private:
    void applyLayout(const XmlElement& element);
    void applyTitle(const XmlElement& element);
    void applyStyle(const XmlElement& element);
    void applyIcon(const XmlElement& element);
    void applyTexture(const XmlElement& element);

    QString m_title;
    QMargins m_shadow;
    QMargins m_border;
    QMargins m_layoutMargins;
    QSize m_radius;
    QString m_layoutForm;
    QString m_sysButtonForm;
    Qt::WindowFlags m_windowButtons;
    bool m_titleShown = true;
    bool m_draggable = true;
    bool m_theme = true;
    int32_t m_captionHeight = 0;
    std::vector<TexturePiece> m_texture;
};
