#include "client/framework/Skin.h"

#include "client/framework/AppProxyStyle.h"
#include "client/framework/ResourcePack.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"
#include "core/base/LogWriter.h"

#include <QApplication>
#include <QFile>
#include <QPainter>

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

Skin::~Skin() = default;

bool Skin::init()
{
    return init(QCoreApplication::applicationDirPath() + "/Resource");
}

bool Skin::init(const QString& packFolder)
{
    // The packs first: everything below reads from them. A damaged pack is
    // left out, as a missing one is, and said once in the log.
    const QString folder = packFolder + "/";
    for (const QString& name : {QStringLiteral("Default.rdb"), QStringLiteral("Res.rdb")}) {
        std::unique_ptr<ResourcePack>& pack = m_packs[name];
        if (pack)
            continue;
        pack = std::make_unique<ResourcePack>();
        QString refusal;
        if (!pack->mount(folder + name, &refusal))
            pack.reset();
        if (!refusal.isEmpty())
            LogWriter::WriteWarning(
                QString("Resource pack %1 not mounted: %2").arg(name, refusal).toStdString());
    }

    QFile styleSheet(":/qss/common.qss");
    const bool haveStyleSheet = styleSheet.open(QIODevice::ReadOnly);
    QApplication::setStyle(new AppProxyStyle());
    qApp->setStyleSheet(haveStyleSheet ? QString::fromUtf8(styleSheet.readAll()) : QString());

    reloadStatusPixmaps(m_statusPixmaps);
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
