#include "client/framework/Skin.h"

#include "client/framework/AppProxyStyle.h"

#include <QApplication>
#include <QFile>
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
    return true;
}
