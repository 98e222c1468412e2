/*
 * Shows a single about window whose pointer is kept in a file-level variable. A static initialiser
 * hooks the window into the shell's showAbout callback, so nothing else has to call this code
 * directly. The constructor loads the form, then fills in title, version and link; the destructor
 * clears the shared pointer, so the next request builds a new window.
 */
#include "client/dialogs/AboutWnd.h"

#include "client/app/ShellWindows.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/VersionResource.h"
#include "client/framework/WidgetHelpers.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QUrl>

namespace {

AboutWnd* g_aboutWnd = nullptr;

const char kSiteUrl[] = "https://www.orvan.example.com";

// The tray menu's "关于Orvan", wherever this component is linked in.
const bool g_aboutInstalled = [] {
    // The window is looked up inside the callback, so none is built until the about entry is first
    // used.
    shellWindows().showAbout = [] { AboutWnd::instance(true)->show(); };
    return true;
}();

} // namespace

AboutWnd* AboutWnd::instance(bool create)
{
    if (!g_aboutWnd && create)
        g_aboutWnd = new AboutWnd();
    return g_aboutWnd;
}

QString AboutWnd::buildTime()
{
    // __DATE__ pads a one-digit day with a second space, as in "Jan  5 2024"; simplified() folds
    // it to one, so that the pattern "MMM d yyyy" fits.
    const QString stamp = QStringLiteral(__DATE__ " " __TIME__).simplified();
    // The C locale keeps the English month names of __DATE__ readable whatever language the user
    // runs.
    return QLocale::c()
        .toDateTime(stamp, QStringLiteral("MMM d yyyy hh:mm:ss"))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

AboutWnd::AboutWnd() : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/about.xml"), true);
    setResizable(false);
    // Appends to the title the form has set, so it must follow loadDescription.
    setWindowTitle(windowTitle() + QStringLiteral("\t\tBuild time:") + buildTime());
    m_labelLogo = findChild<QLabel*>(QStringLiteral("labelLogo"));
    m_labelVersion = findChild<QLabel*>(QStringLiteral("labelVersion"));
    if (m_labelVersion) {
        m_labelVersion->setText(tr("Orvan") + QString::fromStdString(productVersion()));
        m_labelVersion->setFont(makeFont(tr("微软雅黑"), 14));
    }
    m_labelLink = findChild<QLabel*>(QStringLiteral("labelLink"));
    if (m_labelLink) {
        const QString site = QString::fromLatin1(kSiteUrl);
        // In the theme colour: the link must read on the white body.
        m_labelLink->setText(
            QStringLiteral("<a href=\"%1\"><span style=\"color: #2888e2;\">%1</span></a>").arg(site));
        m_labelLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(m_labelLink, &QLabel::linkActivated, this,
                [](const QString& link) { shellHandler().openUrl(QUrl(link)); });
    }
}

AboutWnd::~AboutWnd()
{
    if (g_aboutWnd == this)
        g_aboutWnd = nullptr;
}
