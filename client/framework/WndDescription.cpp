/*
 * Reads a window's look from an XML file and paints its background. parse hands each child of the
 * "window" element to the apply method for its name, and these fill the fields that describe
 * layout, title, buttons, frame and texture. paint then uses only the theme flag and the texture
 * pieces. The window icon is the exception: it is shared by all descriptions in the process.
 */
#include "client/framework/WndDescription.h"

#include "client/framework/DescriptionValues_p.h"
#include "client/framework/Skin.h"
#include "client/framework/XmlElement_p.h"

#include <QFile>
#include <QPixmap>

namespace {

const Qt::WindowFlags kAllButtons =
    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;

// Set by the first "icon" of any parse, for the life of the process.
QPixmap* g_windowIcon = nullptr;

// The numbers are read in the order left, top, right, bottom.
QMargins margins(const QString& text)
{
    const auto n = DescriptionValues::fourNumbers(text);
    return QMargins(n[0], n[1], n[2], n[3]);
}

} // namespace

// The radius stays (-1, -1) unless a style sets one, which tells a missing radius from a radius of
// 0.
WndDescription::WndDescription() : m_radius(-1, -1), m_windowButtons(kAllButtons) {}

const QPixmap& WndDescription::windowIcon()
{
    // Lets the method return a reference to a null picture while no icon has been read.
    static const QPixmap none;
    return g_windowIcon ? *g_windowIcon : none;
}

bool WndDescription::parse(const QString& path)
{
    QFile file(path);
    // The three early returns come before any field is touched, so a failed parse leaves the
    // description as it was.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    XmlElement document;
    if (!readXmlDocument(file.readAll(), document))
        return false;
    const XmlElement* window = document.firstChild("window");
    if (!window)
        return false;
    // Children apply in file order and unknown names are skipped. Nothing is reset first, so a
    // repeated element overrides the attributes it names, and parsing again into the same object
    // adds its texture pieces to those already there.
    for (const XmlElement& child : window->children) {
        if (child.name == QLatin1String("layout"))
            applyLayout(child);
        else if (child.name == QLatin1String("title"))
            applyTitle(child);
        else if (child.name == QLatin1String("style"))
            applyStyle(child);
        else if (child.name == QLatin1String("icon"))
            applyIcon(child);
        else if (child.name == QLatin1String("texture"))
            applyTexture(child);
    }
    return true;
}

void WndDescription::paint(QPainter* painter, const QRect& rect) const
{
    // The skin's frame goes first, so the description's own pieces lie over it, in file order.
    if (m_theme)
        Skin::instance(true)->paintFrame(painter, rect);
    for (const TexturePiece& piece : m_texture)
        piece.paint(painter, rect);
}

void WndDescription::applyLayout(const XmlElement& element)
{
    // A missing attribute keeps the value already held; the same goes for the title.
    if (element.attributes.hasAttribute("file"))
        m_layoutForm = element.attributes.value("file").toString();
    if (element.attributes.hasAttribute("margins"))
        m_layoutMargins = margins(element.attributes.value("margins").toString());
    // <sysbutton><layout file="..."/></sysbutton>, as the layout's first child.
    if (element.children.empty() || element.children.front().name != QLatin1String("sysbutton"))
        return;
    // Only the first child is looked at on both levels, so a "sysbutton" placed after another
    // element is passed over.
    const XmlElement& sysButton = element.children.front();
    if (sysButton.children.empty() || sysButton.children.front().name != QLatin1String("layout"))
        return;
    const QXmlStreamAttributes& form = sysButton.children.front().attributes;
    if (form.hasAttribute("file"))
        m_sysButtonForm = form.value("file").toString();
}

void WndDescription::applyTitle(const XmlElement& element)
{
    if (element.attributes.hasAttribute("name"))
        m_title = element.attributes.value("name").toString();
    if (element.attributes.hasAttribute("show"))
        m_titleShown = DescriptionValues::flag(element.attributes.value("show").toString());
}

void WndDescription::applyStyle(const XmlElement& element)
{
    // Attributes apply in the order written, which matters for the buttons: minbox="0" followed by
    // thickframe="1" ends with the minimise button present, the reverse order without it. The
    // three button attributes act only on "0" and thickframe only on "1"; other values change
    // nothing.
    for (const QXmlStreamAttribute& attribute : element.attributes) {
        const QStringRef name = attribute.name();
        const QString value = attribute.value().toString();
        if (name == QLatin1String("shadow"))
            m_shadow = margins(value);
        else if (name == QLatin1String("border"))
            m_border = margins(value);
        else if (name == QLatin1String("radius")) {
            const auto size = DescriptionValues::twoNumbers(value);
            m_radius = QSize(size[0], size[1]);
        } else if (name == QLatin1String("minbox") && value == QLatin1String("0"))
            m_windowButtons &= ~Qt::WindowMinimizeButtonHint;
        else if (name == QLatin1String("maxbox") && value == QLatin1String("0"))
            m_windowButtons &= ~Qt::WindowMaximizeButtonHint;
        else if (name == QLatin1String("sysmenu") && value == QLatin1String("0"))
            m_windowButtons &= ~Qt::WindowSystemMenuHint;
        else if (name == QLatin1String("thickframe") && value == QLatin1String("1"))
            // Every window hint but the frameless one: the three buttons come back.
            m_windowButtons |=
                Qt::WindowFlags(QFlag(~int(Qt::WindowType_Mask) & ~int(Qt::FramelessWindowHint)));
        else if (name == QLatin1String("draggable"))
            m_draggable = DescriptionValues::flag(value);
        else if (name == QLatin1String("theme"))
            m_theme = DescriptionValues::flag(value);
    }
}

void WndDescription::applyIcon(const XmlElement& element)
{
    // An icon without "src" does not count, so a later one can still be the first.
    if (g_windowIcon || !element.attributes.hasAttribute("src"))
        return;
    // Never deleted, so references from windowIcon stay valid. Making a QPixmap needs the GUI
    // application to exist already.
    g_windowIcon = new QPixmap(element.attributes.value("src").toString());
}

void WndDescription::applyTexture(const XmlElement& element)
{
    for (const XmlElement& child : element.children) {
        if (child.name != QLatin1String("piece"))
            continue;
        TexturePiece piece;
        piece.parse(child);
        // The last piece with a positive top sets the caption height: tops of 30, 0 and 24 give
        // 24.
        if (piece.top() > 0)
            m_captionHeight = piece.top();
        // Kept in file order, because paint draws later pieces over earlier ones.
        m_texture.push_back(piece);
    }
}
