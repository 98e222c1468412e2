/*
 * Builds the main window from its form and keeps the header, search box and tab pages in step with
 * the user and the core. The constructor sets up the user first, then the core connections and
 * widgets, and last hands out its window openers, which the destructor takes back. Core events
 * arrive queued and are filtered by the own uid before the header changes. A signature edit is
 * shown at once and rolled back if the core reports an error. Two page stacks carry the content:
 * one switches between tabs and search results, the other slides between the tabs.
 */
#include "client/app/MainWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/AvatarMgr.h"
#include "client/app/AvatarWidget.h"
#include "client/app/ChatOpeners.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/MainWndOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/OrgView.h"
#include "client/contacts/PYSearchView.h"
#include "client/contacts/RosterView.h"
#include "client/framework/SearchBarWidget.h"
#include "client/contacts/SearchNodes.h"
#include "client/contacts/SessionView.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/EmptyViewNote.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/PlainText.h"
#include "client/framework/ScreenCaptureTool.h"
#include "client/framework/UiLoader.h"
#include "client/framework/UserFolders.h"
#include "client/framework/WidgetHelpers.h"
#include "client/framework/WndAnimation.h"
#include "client/litework/lists/LwTab.h"
#include "core/client/LwBusiness.h"
#include "core/client/UserMngr.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/MsgRemindWnd.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeView>

namespace {

// Stored untranslated and passed through tr() where it is shown.
const char kEditSignature[] = "编辑个性签名";

// Line feeds as blanks and "&" doubled, so no mnemonic is made of it.
QString buttonText(QString text)
{
    // For example "R&D\nteam" becomes "R&&D team", which a button paints as "R&D team" on one
    // line.
    return text.replace('\n', ' ').replace('&', QStringLiteral("&&"));
}

} // namespace

// The views keep working with *m_openers, so it is declared before them in the class: it is built
// first and destroyed after them.
MainWnd::MainWnd()
    : BaseWnd(nullptr), m_openers(std::make_unique<MainWndOpeners>()),
      m_chatOpeners(std::make_unique<ConversationOpeners>()),
      m_sessionView(std::make_unique<SessionView>(*m_openers)), m_orgView(std::make_unique<OrgView>(*m_openers)),
      m_rosterView(std::make_unique<RosterView>(*m_openers)), m_lwTab(std::make_unique<LwTab>()),
      m_tabAnimation(std::make_unique<WndAnimation>())
{
    // The user must exist and be initialised before setupUi(), which reads User::instance(false)
    // without a null check.
    User* user = User::instance(true);
    user->init();
    connectCoreEvents();
    ScreenCaptureTool::init(accountDir().string());
    setupUi();
    connect(AvatarMgr::instance(true), &AvatarMgr::avatarUpdate, this, &MainWnd::slotAvatarUpdate);
    // Replaces the smaller minimum of 270 by 660 that setupUi() sets, so the width can run from
    // 286 to 553.
    setMinimumSize(286, 675);
    setMaximumWidth(553);
    ChatWndRegistry::instance(true)->setDefaultSize(user->config.chatWndSize);
    // These receive raw pointers to objects this window owns. The destructor has to withdraw them
    // before the members are destroyed.
    MsgRemindWnd::setWindows(m_openers.get());
    MsgMgrWnd::setWindows(m_openers.get());
    setChatOpeners(m_chatOpeners.get());
}

// Withdraws the raw opener pointers while their objects still exist. When the application already
// has another main window, the reminder and history windows and the reminder list are left to that
// one.
MainWnd::~MainWnd()
{
    // A newer main window has installed its own openers by now.
    if (!appMainWnd() || appMainWnd() == this) {
        MsgRemindWnd::setWindows(nullptr);
        MsgMgrWnd::setWindows(nullptr);
        // The session's reminders end with it; the next account starts with none.
        if (MsgRemindModel* reminders = MsgRemindModel::instance(false))
            reminders->clearAll(false);
    }
    // Only its own openers go; whatever was installed after them stays.
    IChatOpeners* current = setChatOpeners(nullptr);
    // The setter returns the openers that were installed, so setting null is also how they are
    // read. If they belong to another window they are put straight back.
    if (current != m_chatOpeners.get())
        setChatOpeners(current);
}

// Queued connections run the slots from this window's event loop and not inside the emitting call,
// so they don't run in the middle of the core's own work. The arguments are copied for that, which
// requires their types to be known to Qt's meta-object system.
void MainWnd::connectCoreEvents()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::friendChanged, this, &MainWnd::slotEvent_friendChanged, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userNameChanged, this, &MainWnd::slotEvent_userNameChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::setSignature, this, &MainWnd::slotEvent_setSignature, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userInfoUpdate, this, &MainWnd::slotEvent_userInfoUpdate,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LwPullLogTplResult, this, &MainWnd::slotEvent_LwPullLogTplResult,
            Qt::QueuedConnection);
}

// The order matters: the form is loaded before anything looks up its children, the header and
// search parts exist before texts are set, and the list controllers come after the form they
// attach to.
void MainWnd::setupUi()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
    // Slots are connected once the form is in place.
    loadDescription(QStringLiteral(":/wnd/mainframe.xml"), false);
    setMinimumSize(270, 660);
    // Places the window near the top right corner. On a 1920 pixel wide screen starting at 0,
    // right() is 1919, so x becomes 1559.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().right() - 360, 10);

    // formChild() searches below this widget, so no lookup may come before this line.
    m_mainForm = loadUiWidget(QStringLiteral(":/ui/main.ui"));
    for (const char* name : {"listSession", "treeOrg", "treeFriend"}) {
        if (QWidget* view = formChild<QWidget>(name))
            view->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    layout->addWidget(m_mainForm);
    new MyEventFliter(formChild<QWidget>("widget_2"));
    new MyEventFliter(formChild<QWidget>("stackedWidget"));
    // Connects the slots named on_<object>_<signal> to the children that exist now, so the form
    // must already be in the layout. Widgets made later, such as the avatar, the search box and
    // the feedback button, are connected by hand.
    QMetaObject::connectSlotsByName(this);

    setupHeader();
    m_resultStack = formChild<QStackedWidget>("stackedWidget");
    m_tabStack = formChild<QStackedWidget>("tabStacked");
    m_tabStack->setCurrentIndex(SessionTab);
    // slidePages() only animates; the stack's current page is switched by setCurTabWnd() while the
    // slide runs.
    connect(m_tabAnimation.get(), &WndAnimation::currentAnimationChanged, this, &MainWnd::setCurTabWnd);
    setupSearch();
    initToolBar();

    const User* user = User::instance(false);
    setNameText(user->name);
    setSignatureText(ownSignature());
    loadOwnAvatar();
    m_sessionView->setupUi(m_mainForm);
    m_orgView->setupUi(m_mainForm);
    m_rosterView->setupUi(m_mainForm);
    // A new user's lists say that they are empty.
    if (auto* sessions = formChild<QAbstractItemView>("listSession"))
        new EmptyViewNote(sessions, tr("还没有会话，和同事、好友聊天后会列在这里。"));
    if (auto* orgs = formChild<QAbstractItemView>("treeOrg"))
        new EmptyViewNote(orgs, tr("您还没有加入组织，可以用“创建组织”按钮创建一个。"));
    waitForWorkItems();
    m_lwTab->setupUi(m_mainForm);
    // Takes the names gathered so far. slotEvent_LwPullLogTplResult() assigns the list again when
    // templates arrive later.
    m_lwTab->templateButtonNames = m_logTplNames;

    connect(m_avatar, &QPushButton::clicked, this, &MainWnd::slotPersonalCard);
    addFeedbackButton();
    setupPresence();
    // Changing window flags hides a visible window, so this is done during construction;
    // setTopMost() handles the change on a window already in use.
    if (user->config.wndTopMost)
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    if (TrayIcon* tray = appTrayIcon()) {
        tray->updateStatusIcon();
        tray->setToolTip(plainToolTip(QStringLiteral("Orvan：") + user->name));
    }
}

// The avatar button is made in code and put at the front of the form's avatar layout, which takes
// ownership through its parent widget. The other header parts are looked up in the form.
void MainWnd::setupHeader()
{
    m_name = formChild<QLabel>("labelName");
    m_signWidget = formChild<QStackedWidget>("signWidget");
    m_signButton = formChild<QPushButton>("btnSign");
    m_signEdit = formChild<QLineEdit>("editSign");
    m_avatar = new AvatarWidget(nullptr);
    m_avatar->setObjectName(QStringLiteral("btnAvatar"));
    m_avatar->setFixedSize(52, 52);
    m_avatar->setCursor(Qt::PointingHandCursor);
    formChild<QHBoxLayout>("avatarLayout")->insertWidget(0, m_avatar, 0, Qt::AlignTop);
}

void MainWnd::setupSearch()
{
    m_searchView = new PYSearchView(nullptr);
    new MyEventFliter(m_searchView);
    // The results become page 1, with the tabs on page 0. slotSearchChanged() and
    // slotCancelSearch() rely on these two numbers.
    m_resultStack->insertWidget(1, m_searchView);
    m_search = new SearchBarWidget(nullptr, true);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setObjectName(QStringLiteral("mainSearch"));
    m_search->setResultView(m_searchView);
    qobject_cast<QBoxLayout*>(m_mainForm->layout())->insertWidget(1, m_search);
    connect(m_search, &SearchBarWidget::searchChanged, this, &MainWnd::slotSearchChanged);
    connect(m_search, &SearchBarWidget::signalCancelSearch, this, &MainWnd::slotCancelSearch);
    connect(m_searchView, &PYSearchView::keyEnter, this, &MainWnd::slotOpenSearchItem);
    connect(m_searchView, &PYSearchView::doubleClicked, this, &MainWnd::slotOpenSearchItem);
}

// Left of the minimise button in the title bar's row of system buttons.
void MainWnd::addFeedbackButton()
{
    QWidget* row = sysButtons();
    auto* rowLayout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    // Without a button row laid out by a box layout the window simply has no feedback button.
    if (!rowLayout)
        return;
    auto* feedback = new QPushButton(nullptr);
    feedback->setObjectName(QStringLiteral("btnFeedback"));
    feedback->setFixedSize(25, 23);
    feedback->setFocusPolicy(Qt::NoFocus);
    feedback->setToolTip(tr("意见反馈"));
    rowLayout->insertWidget(1, feedback);
    // The row has to grow for the added button, since nothing else here resizes it.
    row->adjustSize();
    connect(feedback, &QPushButton::clicked, this, &MainWnd::slotShowFeedback);
}

// The work page needs the work-item manager's login initialisation, which runs
// right after the login was reported; the wait also ends when it cannot be done.
void MainWnd::waitForWorkItems()
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!lw)
        return;
    // Both conditions are checked again after each wait, so the loop ends on success as well as on
    // failure. Until then setupUi() goes no further.
    while (!lw->hasInited() && !lw->initFailed())
        lw->waitInited();
}

// Reads the signature from the core's user data and not from the session's User, which may already
// hold a change that is later refused. Unknown user data gives an empty string, shown as the
// prompt to edit.
QString MainWnd::ownSignature() const
{
    QtOrvanClient* client = QtOrvanClient::instance();
    Orvan::UserInfo info;
    if (!client->UsrMngr()->GetUserInfo(client->GetMyUserId(), info, false))
        return QString();
    return QString::fromStdString(info.signature);
}

void MainWnd::setNameText(const QString& name)
{
    m_name->setFont(makeFont(QStringLiteral("微软雅黑"), 12));
    setPlainText(m_name, name);
    setPlainToolTip(m_name, name);
}

void MainWnd::setSignatureText(const QString& signature)
{
    if (signature.isEmpty()) {
        m_signButton->setText(tr(kEditSignature));
        return;
    }
    // Elided to the width the button has now; resizeEvent() fits the text again when the window
    // changes size.
    m_signButton->setText(
        m_signButton->fontMetrics().elidedText(buttonText(signature), Qt::ElideRight, m_signButton->width()));
}

// If the photo changes later, AvatarMgr::avatarUpdate leads through slotAvatarUpdate() back here,
// and the path is asked for again.
void MainWnd::loadOwnAvatar()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const std::string path = client->UsrMngr()->GetUserPhotoPath(client->GetMyUserId(), true);
    m_avatar->setAvatarFile(QString::fromStdString(path));
}

void MainWnd::resizeEvent(QResizeEvent* event)
{
    BaseWnd::resizeEvent(event);
    // Resizes can arrive during construction, before the header and the status button have been
    // looked up.
    if (!m_name || !m_statusButton)
        return;
    // The room left for the texts: with a window 286 wide and a status button 40 wide, 286 - (40 +
    // 78) gives 168 pixels.
    const int width = this->width() - (m_statusButton->width() + 78);
    const User* user = User::instance(false);
    if (!user)
        return;
    setPlainText(m_name, fontMetrics().elidedText(user->name, Qt::ElideRight, width));
    // An empty signature is left alone so that the prompt stays on the button.
    if (!user->signature.isEmpty())
        m_signButton->setText(buttonText(fontMetrics().elidedText(user->signature, Qt::ElideRight, width)));
}

// Page 1 of the stack holds the edit field and page 0 the button. The field is filled from the
// user's signature because the button's text may be shortened and has its line feeds replaced.
void MainWnd::on_btnSign_pressed()
{
    m_signWidget->setCurrentIndex(1);
    m_signEdit->setText(User::instance(true)->signature);
    m_signEdit->setFocus();
    m_signEdit->selectAll();
}

// Runs when the field reports the end of editing and also directly from mousePressEvent(). It
// returns to the button page first, so that each early return below still closes the field.
void MainWnd::on_editSign_editingFinished()
{
    m_signWidget->setCurrentIndex(0);
    User* user = User::instance(true);
    // An edit made while logged out is dropped and the button keeps its text.
    if (!user->loggedIn)
        return;
    const QString text = m_signEdit->text();
    if (text == user->signature)
        return;
    // The change is applied locally before the core answers; slotEvent_setSignature() restores the
    // stored one on an error.
    user->setSignature(text);
    QtOrvanClient::instance()->UsrMngr()->SetMySignature(text.toStdString());
    setSignatureText(text);
}

void MainWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A click on the bare window need not take the focus from the field, so the edit is
        // finished by hand.
        if (m_signWidget->currentIndex() == 1)
            on_editSign_editingFinished();
        m_search->selectSearchText();
    }
    BaseWnd::mousePressEvent(event);
}

void MainWnd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes to the session list on its tab and is swallowed on the other tabs.
        if (m_tabStack->currentIndex() == SessionTab)
            m_sessionView->handleKeyPress(event);
        return;
    case Qt::Key_Escape:
        slotCancelSearch();
        return;
    default:
        // Not the dialog's handler: Escape must never close the window.
        QWidget::keyPressEvent(event);
    }
}

// Friend changes concern other people too; only a change of the own entry reaches the header, as
// either the signature or the name.
void MainWnd::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool only_signature)
{
    if (type != Orvan::DATA_CHANGED || info.uid != User::instance(true)->uid)
        return;
    if (only_signature)
        setSignatureText(QString::fromStdString(info.signature));
    else
        setNameText(QString::fromStdString(info.name));
}

void MainWnd::slotEvent_userNameChanged(uint uid, std::string name)
{
    // An empty name is ignored, so the header keeps the one it shows.
    if (uid == User::instance(true)->uid && !name.empty())
        setNameText(QString::fromStdString(name));
}

// A refused change: the stored signature comes back, in the button and in the
// session, so typing the refused text again sends it again.
void MainWnd::slotEvent_setSignature(int errCode)
{
    // On success nothing is left to do, since on_editSign_editingFinished() has already shown the
    // new text.
    if (errCode == 0)
        return;
    const QString stored = ownSignature();
    User::instance(true)->signature = stored;
    if (m_signWidget->currentIndex() == 0)
        setSignatureText(stored);
}

void MainWnd::slotEvent_userInfoUpdate(Orvan::UserInfo userinfo, int errCode)
{
    if (errCode != 0 || userinfo.uid != User::instance(true)->uid)
        return;
    setSignatureText(QString::fromStdString(userinfo.signature));
    setNameText(QString::fromStdString(userinfo.name));
}

void MainWnd::slotAvatarUpdate(uint uid)
{
    // The rows that show the photo repaint themselves.
    if (uid == User::instance(true)->uid)
        loadOwnAvatar();
}

void MainWnd::slotSearchChanged(const QString& keyword)
{
    // Clearing the keyword brings the tabs back without starting a search.
    if (keyword.isEmpty()) {
        m_resultStack->setCurrentIndex(0);
        return;
    }
    m_resultStack->setCurrentIndex(1);
    m_searchView->search(keyword);
}

void MainWnd::slotCancelSearch()
{
    if (m_resultStack->currentIndex() == 1)
        m_resultStack->setCurrentIndex(0);
}

void MainWnd::slotOpenSearchItem(const QModelIndex& index)
{
    // The model hands out its node pointer as the item's display data. An invalid index yields
    // null, which the next check catches.
    const auto* node = static_cast<const SearchItemNode*>(index.data().value<NodeData*>());
    // Nodes with the lowest flag bit set don't open anything, so a kind handled in the switch must
    // have an even value.
    if (!node || (node->flags & 1))
        return;
    switch (node->flags) {
    case kSearchFriend:
        openSingleChat(node->uid);
        break;
    case kSearchMember:
        // A member without a uid has no chat to open.
        if (node->uid > 0)
            openSingleChat(node->uid);
        break;
    case kSearchGroupChat:
        openGroupChat(node->roomId, node->name, node->name.isEmpty() ? 0 : 1);
        break;
    default:
        break;
    }
}

// Acts on the press, so the button is checked here without waiting for the release.
void MainWnd::on_mainTabBar_buttonPressed(int id)
{
    auto* group = m_mainForm->findChild<QButtonGroup*>(QStringLiteral("mainTabBar"));
    if (QAbstractButton* button = group ? group->button(id) : nullptr)
        button->setChecked(true);
    // Qt numbers buttons without an explicit id from -2 downwards: -2 gives tab 0, -3 gives 1, and
    // -5 gives 3.
    const int tab = qAbs(id + 2);
    if (tab == m_curTab)
        return;
    // The slide needs both the old and the new index, so m_curTab changes only afterwards.
    // setCurTabWnd() then compares against the new one.
    m_tabAnimation->slidePages(m_tabStack, m_curTab, tab);
    m_curTab = tab;
    updateToolButtons(tab);
}

// The slide has moved on to the page coming in: the stack shows it.
void MainWnd::setCurTabWnd(QAbstractAnimation* current)
{
    const auto* step = qobject_cast<QPropertyAnimation*>(current);
    // A step that moves some other page, such as the one going out, leaves the stack as it is.
    if (step && step->targetObject() == m_tabStack->widget(m_curTab))
        m_tabStack->setCurrentIndex(m_curTab);
}

void MainWnd::slotPersonalCard()
{
    openPersonalCard(User::instance(true)->uid, 0, 0);
}

void MainWnd::slotShowFeedback()
{
    openAssistChat();
}

void MainWnd::slotPwdChanged() {}
