/*
 * Lets the user write a log on a web page and turns the page's answer into a new post. openNew
 * stores the template and loads the page, and the load callback then passes the template to the
 * page's script. Sending first runs the online and attachment checks, then asks the page for its
 * text. The answer comes back through a callback to onPageResult, which either posts the work and
 * closes the window or shows a message and leaves it open.
 */
#include "client/litework/editors/LwDaliyEditWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/WebViews.h"
#include "client/litework/editors/LwDaliyWork.h"
#include "client/litework/editors/LwWorkPost.h"
#include "client/litework/lists/LwDaliyModel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

namespace {

LwDaliyEditWnd* g_dailyEditor = nullptr;

} // namespace

LwDaliyEditWnd* LwDaliyEditWnd::instance(bool create)
{
    if (!g_dailyEditor && create)
        g_dailyEditor = new LwDaliyEditWnd(nullptr);
    return g_dailyEditor;
}

LwDaliyEditWnd::LwDaliyEditWnd(QWidget* parent) : LwEditWnd(parent)
{
    loadEditor(QStringLiteral(":/wnd/LiteWork/LwDaliyEditWnd.xml"));
    // The buttons are looked up by object name, so loadEditor has to come first. A button that is
    // not found is left unconnected.
    if (auto* edit = findChild<QPushButton*>(QStringLiteral("EditRole")))
        connect(edit, &QPushButton::clicked, this, &LwDaliyEditWnd::on_btnEditRole_clicked);
    if (auto* send = findChild<QPushButton*>(QStringLiteral("Send")))
        connect(send, &QPushButton::clicked, this, &LwDaliyEditWnd::on_btnSend_clicked);
    if (auto* attach = findChild<QPushButton*>(QStringLiteral("addattch")))
        connect(attach, &QPushButton::clicked, this, &LwDaliyEditWnd::on_btnaddattch_clicked);

    webView = makeLogWebView(this);
    QWidget* body = webView ? webView->widget() : makeWebViewNotice(this);
    body->setObjectName(QStringLiteral("webView"));
    // Laid out once per page given; a refused navigation would lay it out
    // anew.
    if (webView)
        webView->onPageLoaded([this](bool ok) { slotWebLoadFinished(ok); });
    if (auto* area = findChild<QHBoxLayout*>(QStringLiteral("layout_edit")))
        area->addWidget(body);
}

LwDaliyEditWnd::~LwDaliyEditWnd()
{
    // The constructor is public, so another editor can exist beside the shared one; its end must
    // not clear the pointer.
    if (g_dailyEditor == this)
        g_dailyEditor = nullptr;
}

void LwDaliyEditWnd::openNew(LWCORE::DAY_TPL_ITEM logTpl)
{
    setWindowTitle(tr("创建 - ") + QString::fromStdString(logTpl.name));
    // Moved only after the title has used the name, and stored before the page loads because
    // slotWebLoadFinished reads it.
    logTemplate = std::move(logTpl);
    QFile page(QString::fromStdString(QtOrvanClient::instance()->GetLwLogHtmlPth()));
    if (!webView || !page.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString html = QString::fromUtf8(page.readAll());
    webView->setContent(html.toUtf8(), QStringLiteral("text/html;charset=UTF-8"), QUrl());
}

void LwDaliyEditWnd::slotWebLoadFinished(bool)
{
    // No null check is needed: the callback that leads here is registered only when there is a
    // view.
    webView->runJavaScript(LwDaliyWork::initScript(logTemplate.json), {});
}

void LwDaliyEditWnd::on_btnEditRole_clicked()
{
    if (!isLoggedIn()) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
        return;
    }
    pickMembers(recipients);
}

void LwDaliyEditWnd::on_btnaddattch_clicked()
{
    attachment();
}

bool LwDaliyEditWnd::checkBeforeSend()
{
    return checkOnline() && checkAttachments();
}

void LwDaliyEditWnd::on_btnSend_clicked()
{
    if (parsePending || !checkBeforeSend())
        return;
    runParseScript();
}

void LwDaliyEditWnd::runParseScript()
{
    if (!webView) {
        // An empty answer takes the same route as a page that returned nothing.
        onPageResult(QVariant());
        return;
    }
    parsePending = true;
    // The editor may be deleted before the page answers. The guarded pointer is then null and the
    // answer is dropped.
    QPointer<LwDaliyEditWnd> editor(this);
    webView->runJavaScript(LwDaliyWork::parseScript(), [editor](const QVariant& result) {
        if (editor)
            editor->onPageResult(result);
    });
}

void LwDaliyEditWnd::onPageResult(const QVariant& result)
{
    // Cleared before the answer is judged, so the user can send again after a failure.
    parsePending = false;
    pageResult = result.toString();
    // No log without the page's answer (no page, a script error, a page
    // gone): the editor stays with what was typed.
    if (!LwDaliyWork::readAnswer(pageResult).usable) {
        msgBox(tr("提示"), tr("未能从日志页面读取日志内容，日志没有发送，请稍后再试。"));
        return;
    }
    const uint32_t me = signedInUid();
    const LWCORE::LW_ARTICLE_DATA work = LwDaliyWork::makeWork(pageResult, recipients, me, attachedFiles());
    // Into the list only while it shows the user's own logs.
    LwDaliyModel* logs = LwDaliyModel::instance(true);
    postNewWork(work, logs->authorUid == me ? logs : nullptr);
    close();
}
