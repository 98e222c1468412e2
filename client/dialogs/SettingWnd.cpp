/*
 * Shows the settings window, filled from the current user's config, and stores a change as soon as
 * its control reports it. The constructor builds the widgets from the form, looks them up by
 * object name, fills them and only then listens to the size box. Later changes arrive in the on_
 * slots, which write to the config and, where a setting acts at once, pass it on to the message
 * manager, the tray or the main window. Without a logged-in user config() is null, so loading
 * stops early and storing is skipped. Client events lock and unlock the two pages.
 */
#include "client/dialogs/SettingWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/GlobalHotKey.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/dialogs/AutoStartEntry.h"
#include "client/dialogs/ChangePwdWnd.h"
#include "client/dialogs/ChatPhraseSetting.h"
#include "client/dialogs/CustomKeySequenceEdit.h"
#include "client/framework/PlainText.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/UserFolders.h"
#include "client/framework/VersionResource.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>

namespace {

// Null while no settings window exists; instance() sets it and the destructor clears it, so a
// later instance(true) builds a fresh window.
SettingWnd* g_settingWnd = nullptr;

const char* const kDefaultShortcut = "Ctrl+Alt+A";
const int kMegabyte = 1024 * 1024;
// In megabytes. The position in this array is also the row in the combo box, because
// loadOffSdFileSize adds the entries in this order.
const int kOffSdSizes[] = {10, 20, 50, 100, 200};

// Searches all descendants and gives null when no object has both this name and this type. Most
// callers use the result unchecked, so the names must stay in step with the form.
template <typename T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// Finding, writing and removing the autostart entry must all use this one name, or the tick box
// would no longer match the entry.
QString autoStartName()
{
    return QString::fromStdString(productInternalName());
}

// The tray menu's reminder switch reaches this window wherever this
// component is linked in.
const bool g_settingsInstalled = [] {
    // Runs during static initialization; the bool exists only to give the lambda a reason to be
    // called.
    ShellWindows& windows = shellWindows();
    // Looks for an open window without creating one, and answers false when there is none, so the
    // caller can tell that nothing was switched here.
    windows.setSettingsMsgRemind = [](bool on) {
        SettingWnd* settings = SettingWnd::instance(false);
        if (settings)
            settings->setMsgRemindChecked(on, true);
        return settings != nullptr;
    };
    return true;
}();

} // namespace

// With create false this may return null. The pointer is assigned only after the constructor has
// finished, so code that runs during construction still gets null from instance(false).
SettingWnd* SettingWnd::instance(bool create)
{
    if (!g_settingWnd && create)
        g_settingWnd = new SettingWnd;
    return g_settingWnd;
}

SettingWnd::SettingWnd() : BaseWnd(nullptr)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued, so these slots run from the event loop after the emitter has returned, not in the
    // middle of its work.
    connect(client, &QtOrvanClient::offline, this, &SettingWnd::slotEvent_offline, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::login, this, &SettingWnd::slotEvent_login, Qt::QueuedConnection);
    if (User* user = User::instance(false))
        connect(user, &User::userOffline, this, &SettingWnd::slotUserOffline);
    connect(client, &QtOrvanClient::roomAlert, this, &SettingWnd::slotMsgItemStateChanged);
    // The lookups below need the widgets that the form brings, so this has to come first.
    loadDescription(QStringLiteral(":/wnd/setting.xml"), true);

    listBasic = child<QListWidget>(this, "listBasic");
    listSecure = child<QListWidget>(this, "listSecure");
    basicScroll = child<QScrollArea>(this, "basicScroll");
    secureScroll = child<QScrollArea>(this, "secureScroll");
    editRecvdDir = child<QLineEdit>(this, "editRecvdDir");
    OffSendFileMaxSize_combo = child<QComboBox>(this, "OffSendFileMaxSize_combo");
    labelPwd = child<QLabel>(this, "labelPwd");
    stackedWidget = child<QStackedWidget>(this, "stackedWidget");
    btnCancelRbrPwd = child<QPushButton>(this, "btnCancelRbrPwd");
    btnRecord = child<QPushButton>(this, "btnRecord");
    shortcut_hlayout = child<QHBoxLayout>(this, "shortcut_hlayout");
    for (QListWidget* list : {listBasic, listSecure}) {
        list->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Rows laid out in the styled height, hidden page or not.
        list->ensurePolished();
        list->doItemsLayout();
    }
    for (QScrollArea* scroll : {basicScroll, secureScroll})
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setUpShortcutEditor();
    setUpMobileControls();
    QPalette palette = OffSendFileMaxSize_combo->palette();
    palette.setColor(QPalette::Window, Qt::white);
    OffSendFileMaxSize_combo->setPalette(palette);
    stackedWidget->setCurrentIndex(0);

    // Values are loaded before the pages may be locked. A widget under a disabled parent reports
    // isEnabled() as false, and on_chkAutoLogin_stateChanged reads the remembered password from
    // just such a state.
    loadValues();
    if (!User::instance(false) || !User::instance(false)->inited)
        slotEvent_offline();
    setResizable(false);
    setFixedSize(700, 505);
    // Connected after loadValues, so that filling the list and choosing the stored size is not
    // taken for a change by the user.
    connect(OffSendFileMaxSize_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { slotcomboffSdFileSizeChanged(OffSendFileMaxSize_combo->itemText(index)); });
}

SettingWnd::~SettingWnd()
{
    if (g_settingWnd == this)
        g_settingWnd = nullptr;
}

// The pointer leads into the User object, so fetch it anew for each use and expect null when there
// is no user.
UserConfig* SettingWnd::config() const
{
    User* user = User::instance(false);
    return user ? &user->config : nullptr;
}

// The editor stays disabled until on_btnRecord_clicked opens it for recording. The shortcut is
// read in NativeText, the format in which it is also saved; both sides have to change together.
void SettingWnd::setUpShortcutEditor()
{
    m_shortcutEdit = new CustomKeySequenceEdit(this);
    m_shortcutEdit->setObjectName(QStringLiteral("shortcutEdit"));
    m_shortcutEdit->setFixedWidth(110);
    m_shortcutEdit->setEnabled(false);
    QString text = config() ? config()->scrnShotShortCut() : QString();
    if (text.isEmpty())
        text = QLatin1String(kDefaultShortcut);
    m_shortcutEdit->setKeySequence(QKeySequence::fromString(text, QKeySequence::NativeText));
    shortcut_hlayout->insertWidget(0, m_shortcutEdit);
}

// The autostart box does not depend on a user and is set first; everything after the null check
// needs the config.
void SettingWnd::loadValues()
{
    UserConfig* cfg = config();
    child<QCheckBox>(this, "chkAutoRun")->setChecked(AutoStartEntry::exists(autoStartName()));
    if (!cfg)
        return;
    auto* trayRadios = child<QButtonGroup>(this, "trayRadios");
    // QButtonGroup numbers buttons without an explicit id downwards from -2, so -2 is the first
    // radio button and -3 the second, which stands for quitting. on_trayRadios_buttonClicked reads
    // the ids the same way.
    trayRadios->button(cfg->quitAppWhenCloseMainpain ? -3 : -2)->setChecked(true);
    if (cfg->wndTopMost)
        child<QCheckBox>(this, "chkTopMost")->setChecked(true);
    loadLoginOption();
    // The default folder is only displayed here; the stored path stays empty.
    showRecvdDir(cfg->fileStorePath.isEmpty() ? QString::fromStdString(fileDir().string())
                                              : cfg->fileStorePath);
    loadOffSdFileSize();
    child<QCheckBox>(this, "chkMsgRemind")->setChecked(cfg->remindMsg);
    child<QCheckBox>(this, "chkHideMsgDetail")->setChecked(cfg->hideMsgDetail);
    auto* spinBox = child<QSpinBox>(this, "spinBox");
    spinBox->setValue(cfg->mouseIdleTime);
    auto* chkState = child<QCheckBox>(this, "chkStateSetting");
    chkState->setChecked(cfg->trackMouseIdle);
    spinBox->setEnabled(cfg->trackMouseIdle);
}

// Needs a non-null config, which loadValues has checked, and must run once per window because each
// call appends the entries again. A stored 104857600 gives 100 and selects index 3; 30 megabytes
// match nothing and show as 50M, without changing the stored value.
void SettingWnd::loadOffSdFileSize()
{
    for (int size : kOffSdSizes)
        OffSendFileMaxSize_combo->addItem(QString::number(size) + QLatin1Char('M'));
    const int megabytes = config()->offSdFileSize / 1024 / 1024;
    int index = 2; // 50M for every other value
    for (int i = 0; i < 5; ++i) {
        if (kOffSdSizes[i] == megabytes)
            index = i;
    }
    OffSendFileMaxSize_combo->setCurrentIndex(index);
}

// The whole text has to match, ignoring case, and an unknown text does nothing. The explicit
// scroll also covers an entry that was already current, for which no selection change is
// signalled.
void SettingWnd::showPage(const QString& text)
{
    const QList<QListWidgetItem*> found = listBasic->findItems(text, Qt::MatchFixedString);
    if (found.isEmpty())
        return;
    listBasic->setCurrentItem(found.first());
    scrollTo(listBasic, basicScroll);
}

// Row n of the list belongs to row n of the form layout, so both must keep the same order. A label
// at 200 under a top margin of 9 scrolls to 191, which leaves the margin visible above the
// section; the scroll bar limits values beyond its end.
void SettingWnd::scrollTo(QListWidget* list, QScrollArea* scroll)
{
    auto* form = qobject_cast<QFormLayout*>(scroll->widget()->layout());
    const int row = list->currentRow();
    if (!form || row < 0 || row >= form->rowCount())
        return;
    QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
    if (!label)
        return;
    scroll->verticalScrollBar()->setValue(label->geometry().top() - form->contentsMargins().top());
}

void SettingWnd::on_listBasic_itemSelectionChanged()
{
    scrollTo(listBasic, basicScroll);
}

void SettingWnd::on_listSecure_itemSelectionChanged()
{
    scrollTo(listSecure, secureScroll);
}

void SettingWnd::on_btnBasic_pressed()
{
    stackedWidget->setCurrentIndex(0);
}

void SettingWnd::on_btnSecure_pressed()
{
    stackedWidget->setCurrentIndex(1);
}

// Ticking stores the path of the running program, so ticking again after a move records the new
// place.
void SettingWnd::on_chkAutoRun_stateChanged(int state)
{
    if (state != Qt::Unchecked)
        AutoStartEntry::write(autoStartName(), QCoreApplication::applicationFilePath());
    else
        AutoStartEntry::remove(autoStartName());
}

// The main window's slot is found by its name at run time, so the compiler does not notice if
// setTopMost is renamed.
void SettingWnd::on_chkTopMost_stateChanged(int state)
{
    const bool on = state != Qt::Unchecked;
    if (UserConfig* cfg = config())
        cfg->setWndTopMost(on);
    // The main window sits above this component: called by name.
    if (MainWnd* main = appMainWnd())
        QMetaObject::invokeMethod(main, "setTopMost", Q_ARG(bool, on));
}

// Any id but -2 means quitting when the main window closes. Qt emits buttonClicked for clicks
// only, so the setChecked in loadValues does not lead here.
void SettingWnd::on_trayRadios_buttonClicked(int id)
{
    child<QButtonGroup>(this, "trayRadios")->button(id)->setChecked(true);
    if (UserConfig* cfg = config())
        cfg->setQuitAppWhenCloseMainpain(id != -2);
}

// Stores the switch and also applies it to the running user, so that it takes effect without a new
// login.
void SettingWnd::on_chkStateSetting_clicked(bool checked)
{
    child<QSpinBox>(this, "spinBox")->setEnabled(checked);
    if (UserConfig* cfg = config())
        cfg->setTrackMouseIdle(checked);
    if (User* user = User::instance(false))
        user->trackMouseIdle(checked);
}

void SettingWnd::on_spinBox_valueChanged(int value)
{
    if (UserConfig* cfg = config())
        cfg->setMouseIdleTime(value);
}

void SettingWnd::on_btnChFileDir_clicked()
{
    std::string folder;
    selectFolder(this, folder);
    const QString text = QString::fromStdString(folder);
    if (UserConfig* cfg = config())
        cfg->setFileStorePath(text);
    showRecvdDir(text);
}

// A long path shows from its start, and whole in the tool tip.
void SettingWnd::showRecvdDir(const QString& path)
{
    editRecvdDir->setText(path);
    editRecvdDir->setCursorPosition(0);
    setPlainToolTip(editRecvdDir, path);
}

void SettingWnd::on_btnOpenFileDir_clicked()
{
    const QString folder = editRecvdDir->text();
    if (folder.isEmpty())
        return;
    // Creates the folder with any missing parents, since the path shown may not exist on disk yet.
    QDir().mkpath(folder);
    shellHandler().openUrl(QUrl::fromLocalFile(folder));
}

// Turns the entry back into bytes: "100M" is stored as 100 * 1048576 = 104857600. The text must be
// built exactly as in loadOffSdFileSize, as an entry that matches no size is ignored.
void SettingWnd::slotcomboffSdFileSizeChanged(const QString& text)
{
    for (int size : kOffSdSizes) {
        if (text == QString::number(size) + QLatin1Char('M')) {
            if (UserConfig* cfg = config())
                cfg->setOffSdFileSize(size * kMegabyte);
            return;
        }
    }
}

// SetAllRoomAlert takes both reminder settings together, so the stored hideMsgDetail goes along
// unchanged. The tray and main window are then brought into line; stateChanged comes only with a
// real change, so setting this box to the same value again goes no further.
void SettingWnd::on_chkMsgRemind_stateChanged(int state)
{
    UserConfig* cfg = config();
    if (!cfg)
        return;
    const bool on = state != Qt::Unchecked;
    if (IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr())
        im->SetAllRoomAlert(on, cfg->hideMsgDetail);
    cfg->setRemindMsg(on);
    if (TrayIcon* tray = appTrayIcon())
        tray->setMsgRemind(on);
    if (MainWnd* main = appMainWnd())
        QMetaObject::invokeMethod(main, "syncMsgRemindAction", Q_ARG(bool, on));
    if (shellWindows().setRemindPopupEnabled)
        shellWindows().setRemindPopupEnabled(on);
}

// The counterpart of on_chkMsgRemind_stateChanged: here the stored remindMsg goes along with the
// new detail setting.
void SettingWnd::on_chkHideMsgDetail_stateChanged(int state)
{
    UserConfig* cfg = config();
    if (!cfg)
        return;
    const bool on = state != Qt::Unchecked;
    if (IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr())
        im->SetAllRoomAlert(cfg->remindMsg, on);
    cfg->setHideMsgDetail(on);
    if (shellWindows().setRemindPopupHideDetail)
        shellWindows().setRemindPopupHideDetail(on);
}

// With save the value is stored even if the box already had this state and so emits nothing.
void SettingWnd::setMsgRemindChecked(bool on, bool save)
{
    child<QCheckBox>(this, "chkMsgRemind")->setChecked(on);
    if (save && config())
        config()->setRemindMsg(on);
}

// Only the notice for the all-rooms id concerns this window; those of single rooms are dropped.
// For both settings 1 means on and any other number off.
void SettingWnd::slotMsgItemStateChanged(std::string roomId, int alert, int hideDetails)
{
    if (roomId != IMBusinessMngr::GetAllRoomJid())
        return;
    setMsgRemindChecked(alert == 1, false);
    child<QCheckBox>(this, "chkHideMsgDetail")->setChecked(hideDetails == 1);
}

void SettingWnd::on_btnRecord_clicked()
{
    // The button's caption is the recording state, so the caption in the form must equal this
    // translated text for the first click to start a recording.
    if (btnRecord->text() == tr("记录")) {
        // Enabled before setFocus, because a disabled widget cannot take the focus.
        m_shortcutEdit->setEnabled(true);
        m_shortcutEdit->setFocus();
        m_shortcutEdit->clear();
        btnRecord->setText(tr("停止记录"));
        return;
    }
    btnRecord->setText(tr("记录"));
    m_shortcutEdit->setEnabled(false);
    // An empty recording saves nothing and so keeps the stored shortcut.
    const QString text = m_shortcutEdit->keySequence().toString(QKeySequence::NativeText);
    if (!text.isEmpty())
        saveShortcut(text);
}

void SettingWnd::saveShortcut(const QString& text)
{
    QSettings ini(GlobalHotKey::shortcutFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("scrnShotShortCut"), text);
    // Puts the shortcut on disk before the config setter runs, rather than when the object is
    // destroyed.
    ini.sync();
    if (UserConfig* cfg = config())
        cfg->setScrnShotShortCut(text);
}

void SettingWnd::on_btnChangePwd_clicked()
{
    ChangePwdWnd* wnd = ChangePwdWnd::instance(true);
    wnd->showNormal();
    wnd->raise();
}

void SettingWnd::on_btnChatCmnSetting_clicked()
{
    ChatPhraseSetting* panel = ChatPhraseSetting::instance(true);
    // The panel can be the same object at the next click; a unique connection keeps the slot from
    // running twice per signal.
    connect(panel, &ChatPhraseSetting::wndEnabled, this, &SettingWnd::wndEnabled, Qt::UniqueConnection);
    // Keeps the panel a window of its own over this one.
    panel->setParent(this, panel->windowFlags());
    // Has to follow setParent, which hides the widget. As a child, the panel is now also deleted
    // together with this window.
    panel->bringToFront();
    // Locks this window until the panel's wndEnabled signal unlocks it.
    wndEnabled(false);
}

// Applies the phrase selected in an open panel before this window goes; instance(false) avoids
// creating a panel just for that.
void SettingWnd::closeEvent(QCloseEvent* event)
{
    if (ChatPhraseSetting* panel = ChatPhraseSetting::instance(false))
        panel->applySelectedPhrase();
    BaseWnd::closeEvent(event);
}

// Goes through close() so that closeEvent runs on this way out too.
void SettingWnd::reject()
{
    close();
}

void SettingWnd::wndEnabled(bool enabled)
{
    stackedWidget->setEnabled(enabled);
    child<QPushButton>(this, "btnBasic")->setEnabled(enabled);
    child<QPushButton>(this, "btnSecure")->setEnabled(enabled);
}

// Locks only the contents of the scroll areas, so the lists and page buttons still work. This is
// separate from wndEnabled: enabling the stacked widget again does not unlock contents disabled
// here.
void SettingWnd::setPagesEnabled(bool enabled)
{
    basicScroll->widget()->setEnabled(enabled);
    secureScroll->widget()->setEnabled(enabled);
}

void SettingWnd::slotEvent_offline()
{
    setPagesEnabled(false);
}

void SettingWnd::slotUserOffline()
{
    setPagesEnabled(false);
}

// A failed login, with a code other than 0, leaves the pages as they are.
void SettingWnd::slotEvent_login(int errCode)
{
    if (errCode == 0)
        setPagesEnabled(true);
}
