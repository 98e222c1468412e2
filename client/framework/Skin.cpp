#include "client/framework/Skin.h"

#include "client/framework/AppProxyStyle.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QResource>

namespace {

const char kThemeColor[] = "#2888e2";

Skin* g_skin = nullptr;

} // namespace

Skin* Skin::instance(bool create)
{
    if (!g_skin && create)
        g_skin = new Skin();
    return g_skin;
}

Skin::Skin() : m_themeColor(kThemeColor) {}

bool Skin::init()
{
    // The packs first: everything below reads from them.
    const QString folder = QCoreApplication::applicationDirPath() + "/Resource/";
    QResource::registerResource(folder + "Default.rdb");
    QResource::registerResource(folder + "Res.rdb");

    QFile styleSheet(":/qss/common.qss");
    const bool haveStyleSheet = styleSheet.open(QIODevice::ReadOnly);
    QApplication::setStyle(new AppProxyStyle());
    qApp->setStyleSheet(haveStyleSheet ? QString::fromUtf8(styleSheet.readAll()) : QString());

    loadStatusPixmaps(m_statusPixmaps);
    m_defaultDescription.parse(":/wnd/window.xml");
    return true;
}

void Skin::paintFrame(QPainter* painter, const QRect& rect) const
{
    const QPixmap frame(":/images/Frame/border.png");
    drawScaleGrid(painter, frame, rect.adjusted(-8, -8, 9, 9), ScaleGrid{20, 20, 20, 20});
    painter->fillRect(rect, m_themeColor);
}

bool Skin::setThemeColor(const QColor& colour)
{
    if (colour == m_themeColor)
        return false;
    m_themeColor = colour;
    return true;
}
