#include "client/framework/Skin.h"

#include "client/framework/AppProxyStyle.h"
#include "client/framework/ResourcePack.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"
#include "common/util/FsOperations.h"
#include "core/base/LogWriter.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QThread>

#include <future>
#include <system_error>

namespace {

const char kThemeColor[] = "#2888e2";

Skin* g_skin = nullptr;

// Mounted in this order.
const char* const kPackNames[] = {"Default.rdb", "Res.rdb"};
// Read packs by file name.
using CheckedPacks = std::map<QString, ResourcePack::Checked>;

// The program's pack folder, known before the application object is.
QString programPackFolder()
{
    return QString::fromStdString(OHelper::fs::module_dir().parent_path().string()) + "/Resource";
}

CheckedPacks readPacks(const QString& folder)
{
    CheckedPacks packs;
    for (const char* name : kPackNames)
        packs[QString::fromLatin1(name)] = ResourcePack::read(folder + "/" + QString::fromLatin1(name));
    return packs;
}

// The packs preloadPacks started to read, and from where.
struct Preload {
    QString folder;
    std::future<CheckedPacks> packs;
} g_preload;

} // namespace

Skin* Skin::instance(bool create)
{
    if (!g_skin && create)
        g_skin = new Skin();
    return g_skin;
}

Skin::Skin() : m_themeColor(kThemeColor) {}

Skin::~Skin() = default;

void Skin::preloadPacks()
{
    preloadPacks(programPackFolder());
}

void Skin::preloadPacks(const QString& packFolder)
{
    g_preload.folder = packFolder;
    // Qt takes the first thread that makes one of its objects for its main
    // thread; the reader's file is one, so the caller's thread claims it first.
    QThread::currentThread();
    try {
        g_preload.packs = std::async(std::launch::async, readPacks, g_preload.folder);
    } catch (const std::system_error&) {
        // No thread: init reads them itself.
    }
}

bool Skin::init()
{
    return init(programPackFolder());
}

bool Skin::init(const QString& packFolder)
{
    // The packs first: everything below reads from them. A damaged pack is
    // left out, as a missing one is, and said once in the log.
    const QString folder = packFolder + "/";
    CheckedPacks preloaded;
    if (g_preload.packs.valid()) {
        CheckedPacks packs = g_preload.packs.get();
        if (g_preload.folder == packFolder)
            preloaded = std::move(packs);
    }
    for (const char* file : kPackNames) {
        const QString name = QString::fromLatin1(file);
        std::unique_ptr<ResourcePack>& pack = m_packs[name];
        if (pack)
            continue;
        pack = std::make_unique<ResourcePack>();
        QString refusal;
        const auto read = preloaded.find(name);
        const bool mounted = read != preloaded.end() ? pack->mount(std::move(read->second), &refusal)
                                                     : pack->mount(folder + name, &refusal);
        if (!mounted)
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
