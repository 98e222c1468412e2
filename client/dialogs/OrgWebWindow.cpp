#include "client/dialogs/OrgWebWindow.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/WebProxy.h"
#include "client/framework/WebViews.h"

#include <QKeySequence>
#include <QShortcut>
#include <QUrl>

namespace {

// The page's frame without the shadow band; the view sits inside it below
// the caption and the band under it.
constexpr int kWidth = 878;
constexpr int kHeight = 680;
constexpr int kViewLeft = 6;
constexpr int kViewTop = 38;

} // namespace

QString OrgWebWindow::accessAddress(const QString& extraQuery)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const User* user = User::instance(false);
    const QByteArray token = QUrl::toPercentEncoding(QString::fromStdString(client->GetToken()));
    const QString uid = QString::number(user ? user->uid : 0u);
    return QString::fromStdString(client->WebServerUrl()) + QStringLiteral("/ent/index/access?token=") +
           QString::fromLatin1(token) + QStringLiteral("&uid=") + uid + extraQuery;
}

OrgWebWindow::OrgWebWindow(const QString& title, const QString& extraQuery) : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/managegroup.xml"), true);
    setWindowTitle(title);
    setResizable(false);
    const QMargins shadow = description().shadow();
    setFixedSize(kWidth + shadow.left() + shadow.right(), kHeight + shadow.top() + shadow.bottom());
    // The pages go through the client's proxy.
    applyWebPageProxy();
    m_view = makeOrgWebView(this, QUrl(QString::fromStdString(QtOrvanClient::instance()->WebServerUrl())));
    QWidget* area = m_view ? m_view->widget() : makeWebViewNotice(this);
    area->setGeometry(shadow.left() + kViewLeft, shadow.top() + kViewTop, kWidth - 2 * kViewLeft,
                      kHeight - kViewTop - kViewLeft);
    if (m_view)
        m_view->load(QUrl(accessAddress(extraQuery), QUrl::TolerantMode));
    // Escape closes the window, as it closes the other windows that are not
    // modal, also while the page has the focus: the page keeps the keys it
    // does not handle to itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}
