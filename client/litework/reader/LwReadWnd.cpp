/*
 * Keeps a single reader window and moves it from one work item to the next. The lists reach it
 * through two functions installed at program start, which create the window or merely ask whether
 * it is visible. Opening an item leaves the previous chat room, shows the item in its kind's panel
 * and joins the new room. The stored id, kind and room flag then tell closing and destruction what
 * to leave and report.
 */
#include "client/litework/reader/LwReadWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/reader/LwDaliyWidget.h"
#include "client/litework/reader/LwKnowWidget.h"
#include "client/litework/reader/LwTaskWidget.h"
#include "core/client/LwBusiness.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>

namespace {

// Set only by instance(true); a window constructed directly is not registered here.
LwReadWnd* g_instance = nullptr;

// The form as designed, inside the description's margins.
const QSize kFormSize(737, 600);

// A grey line above the pages only; the program's own tab close button.
const char kPaneStyle[] = "QTabWidget::pane{border:1px solid;border-color: rgb(200, 200, 200);"
                          "border-bottom-width:0px;border-left-width:0px;border-right-width:0px}"
                          "QTabBar::close-button{image:url(:/Res/LiteWork/tabclose.png)}"
                          "QTabBar::close-button:hover{image:url(:/Res/LiteWork/tabclose_hover.png)}";

// The lists open their items here wherever this component is linked in.
const bool g_installed = [] {
    // Runs during static initialisation, so it only stores functions; the window itself waits for
    // the first item, when the application exists.
    lwReader().openWork = [](int kind, qint64 workId) {
        LwReadWnd* wnd = LwReadWnd::instance(true);
        wnd->openWork(kind, workId);
        wnd->show();
    };
    lwReader().isVisible = [] {
        // Asks without creating, so a mere query never brings a window into being.
        LwReadWnd* wnd = LwReadWnd::instance(false);
        return wnd && wnd->isVisible();
    };
    return true;
}();

LwBusiness* lwCore()
{
    return QtOrvanClient::instance()->LwMgr();
}

} // namespace

LwReadWnd* LwReadWnd::instance(bool create)
{
    if (!g_instance && create)
        g_instance = new LwReadWnd(nullptr);
    return g_instance;
}

LwReadWnd::LwReadWnd(QWidget* parent) : BaseWnd(parent)
{
    QtOrvanClient::instance();
    setupUi();
}

LwReadWnd::~LwReadWnd()
{
    if (g_instance == this)
        g_instance = nullptr;
    // Deleted without a close (an account switch): its chat room goes too.
    if (LwBusiness* lw = inRoom ? lwCore() : nullptr)
        lw->RemoveChatRoom(workId);
}

void LwReadWnd::setupUi()
{
    loadDescription(QStringLiteral(":/wnd/LiteWork/LwReadWnd.xml"), false);
    tabWidget = findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    Q_ASSERT(tabWidget);
    tabWidget->setStyleSheet(QLatin1String(kPaneStyle));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.left() + screen.width() / 2 - 430, screen.top() + screen.height() / 10);
    setMinimumSize(screen.width() / 2, screen.height() * 3 / 4);
    // The larger of form and minimum wins per dimension. With 5-pixel margins the form needs
    // 747x610: an available area of 1920x1040 gives a minimum of 960x780, which wins, while
    // 1280x700 gives 640x525 and the form's size stays.
    resize(kFormSize.grownBy(contentsMargins()).expandedTo(minimumSize()));
    connect(tabWidget, &QTabWidget::tabCloseRequested, this, &LwReadWnd::Slot_tabClose);
}

QWidget* LwReadWnd::panel(int kind) const
{
    switch (kind) {
    case kKnowWorkKind:
        return knowWidget;
    case kTaskWorkKind:
        return taskWidget;
    case kDailyWorkKind:
        return dailyWidget;
    default:
        return nullptr;
    }
}

// The kind's panel, made on first use, in a tab at the end (moved there when
// it has one) made current, showing the item.
template <class Panel> void LwReadWnd::showIn(Panel*& panel, const QString& caption, qint64 id)
{
    if (!panel)
        panel = new Panel(this);
    const int old = tabWidget->indexOf(panel);
    // Removing a tab doesn't delete its page, so the panel is reused: with tabs knowledge, task,
    // daily log, opening knowledge gives task, daily log, knowledge.
    if (old >= 0)
        tabWidget->removeTab(old);
    tabWidget->addTab(panel, caption);
    panel->showWork(id);
    tabWidget->setCurrentWidget(panel);
}

void LwReadWnd::openWork(int kind, qint64 id)
{
    LwBusiness* lw = lwCore();
    // Must come before workId is overwritten below, as it still names the previous item; on the
    // first call it is 0.
    if (lw)
        lw->RemoveChatRoom(workId);
    switch (kind) {
    case kKnowWorkKind:
        showIn(knowWidget, tr("知识"), id);
        break;
    case kTaskWorkKind:
        showIn(taskWidget, tr("任务"), id);
        break;
    case kDailyWorkKind:
        showIn(dailyWidget, tr("日志"), id);
        break;
    default:
        break;
    }
    if (lw)
        lw->ApplyChatRoom(id);
    // Without the core no room was asked for, so the destructor has none to leave.
    inRoom = lw != nullptr;
    workId = id;
    workType = kind;
}

void LwReadWnd::Slot_tabClose(int index)
{
    // The panel stays alive without a tab and returns when its kind is next opened; the current
    // item and its room don't change.
    tabWidget->removeTab(index);
    // The index is -1 once no tab is left, so closing the last tab closes the window.
    if (tabWidget->currentIndex() == -1)
        close();
}

void LwReadWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
}

void LwReadWnd::closeEvent(QCloseEvent* event)
{
    if (LwBusiness* lw = lwCore()) {
        lw->RemoveChatRoom(workId);
        inRoom = false;
        // Read once, so the server and the user's other devices are told the same last reply.
        const int64_t reply = lw->GetLastestReply(workId);
        lw->PostRead(workId, reply);
        lw->SendSyncReadMsg(workType, workId, reply);
    }
    // The base may change whether the event is accepted, so the check below has to follow it.
    BaseWnd::closeEvent(event);
    // Going away: the next item opens in a new window.
    if (event->isAccepted() && testAttribute(Qt::WA_DeleteOnClose) && g_instance == this)
        g_instance = nullptr;
}
