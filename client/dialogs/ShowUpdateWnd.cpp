/*
 * Shows a picture of the new functions in a scrollable window and keeps track of the version that
 * last ran. checkVersion compares the version in an ini file with the running one and answers true
 * when an introduction is due.
 */
#include "client/dialogs/ShowUpdateWnd.h"

#include "client/framework/StandardLocations.h"
#include "client/framework/VersionResource.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>

namespace {

ShowUpdateWnd* g_showUpdateWnd = nullptr;

const char kPicture[] = ":/Res/ShowUpdate/NewFunctionIntroduction.png";
const char kVersionKey[] = "Orvan/ver";
// The stored text is read as at most this many characters.
constexpr int kStoredChars = 31;

} // namespace

ShowUpdateWnd* ShowUpdateWnd::instance(bool create)
{
    if (!g_showUpdateWnd && create)
        g_showUpdateWnd = new ShowUpdateWnd();
    return g_showUpdateWnd;
}

ShowUpdateWnd::ShowUpdateWnd() : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/ShowUpdate.xml"), true);
    if (auto* area = findChild<QScrollArea*>(QStringLiteral("scrollArea"))) {
        auto* picture = new QLabel;
        // Set before setWidget, which sizes the label by its contents and takes ownership of it.
        picture->setPixmap(QPixmap(QString::fromLatin1(kPicture)));
        area->setWidget(picture);
    }
}

ShowUpdateWnd::~ShowUpdateWnd()
{
    if (g_showUpdateWnd == this)
        g_showUpdateWnd = nullptr;
}

// Records the new version before returning true, so a second call under the same version answers
// false.
bool ShowUpdateWnd::checkVersion()
{
    const QString folder = QString::fromStdString(appDataLocation()) + QStringLiteral("/Orvan/Show");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/AppVer.ini");
    const QString running = QString::fromStdString(productVersion());
    QSettings file(path, QSettings::IniFormat);
    if (QFile::exists(path)) {
        const QString stored = file.value(QLatin1String(kVersionKey)).toString().left(kStoredChars);
        // Only the start of the stored text has to match: running 2.1 accepts a stored 2.1.5, but
        // running 2.1.5 finds a stored 2.1 different.
        if (stored.leftRef(running.size()) == running)
            return false;
    }
    file.setValue(QLatin1String(kVersionKey), running);
    file.sync();
    return true;
}
