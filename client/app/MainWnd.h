#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

#include <QSystemTrayIcon>

#include <memory>
#include <string>
#include <vector>

class AvatarWidget;
class EdgeDocker;
class LwTab;
class ConversationOpeners;
class MainWndOpeners;
class Menu;
class OrgView;
class PYSearchView;
class QAbstractAnimation;
class RosterView;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class SearchBarWidget;
class SessionView;
class WndAnimation;

// The main panel that each successful login opens, titled "Orvan": the header
// with the user's avatar, name, presence button and signature (edited in
// place), the search box whose results replace the tabs while a keyword is
// typed, the four tabs (sessions, work, organisation, friends) sliding over
// their page stack, the tool bar whose buttons follow the tab, and the tray
// menu. Closing it hides it (minimises it where no tray host runs) unless the
// user quits, switches account or closing quits; then it stores its geometry,
// ends the event loop (1 for a switch) and frees itself. Escape only leaves
// the search results. At a screen edge it slides out of sight while the
// pointer is away.
class MainWnd : public BaseWnd {
    Q_OBJECT
public:
    enum Tab { SessionTab = 0, WorkTab = 1, OrgTab = 2, FriendTab = 3 };

    MainWnd();
    ~MainWnd() override;

    void setNameText(const QString& name);
    // "编辑个性签名" when empty; line feeds as blanks, "&" doubled, elided.
    void setSignatureText(const QString& signature);
    // The own photo (its download started when missing) in the avatar button.
    void loadOwnAvatar();
    // Repaints the lists, whose avatars may have turned grey or back.
    void refreshViews();
    // Shows the tool buttons of the tab.
    void updateToolButtons(int tab);
    // One button per daily-log template in the tool bar (MainWndLogTemplates.cpp).
    void buildLogTplButtons();
    void setLogTplButtonsVisible(bool visible);
    const std::vector<std::string>& logTplButtonNames() const { return m_logTplNames; }
    LwTab* lwTab() const { return m_lwTab.get(); }

    int currentTab() const { return m_curTab; }
    SessionView* sessionView() const { return m_sessionView.get(); }
    OrgView* orgView() const { return m_orgView.get(); }
    PYSearchView* searchResultView() const { return m_searchView; }

    // Presence, menus, docking and closing (MainWndPresence.cpp).
    void updateStatusButton();
    // The tray menu's reminder entry, kept in step by the settings window.
    Q_INVOKABLE void syncMsgRemindAction(bool checked);
    // The stay-on-top hint, without moving or sizing the window.
    Q_INVOKABLE void setTopMost(bool on);
    EdgeDocker* edgeDocker() const { return m_dock; }

public slots:
    void slotAvatarUpdate(uint uid);
    void slotMouseIdleChanged(bool idle);
    void slotSwitchUser();
    void slotShowFeedback();
    void slotIconActivated(QSystemTrayIcon::ActivationReason reason);
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void slotOnline();
    void slotAway();
    void slotOffline();
    void slotQuit();
    void slotPersonalCard();
    void slotMsgTipSet(bool b_checked);
    void slotSearchChanged(const QString& keyword);
    void slotAbout();
    void on_btnSign_pressed();
    void on_editSign_editingFinished();
    void on_btnTools_clicked();
    void on_btnMsgMgr_clicked();
    void on_btnNewRoom_clicked();
    void on_btnNewOrg_clicked();
    void on_btnOrgMgr_clicked();
    void on_btnAddFriend_clicked();
    void on_btnCreateLw_clicked();
    void on_mainTabBar_buttonPressed(int id);
    // A daily-log template button: the editor on a new log of its template.
    void slotbtndaycreate(bool);
    // Connected by the forced-offline notice and the re-login dialog; the
    // window has nothing to do then.
    void slotPwdChanged();
    void slotCancelSearch();
    void setCurTabWnd(QAbstractAnimation* current);
    void slotOpenSearchItem(const QModelIndex& index);

protected slots:
    void slotEvent_login(int errCode);
    void slotEvent_offline(Orvan::OFFLINE code);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool only_signature);
    void slotEvent_userNameChanged(uint uid, std::string name);
    void slotEvent_setSignature(int errCode);
    void slotEvent_userInfoUpdate(Orvan::UserInfo userinfo, int errCode);
    void slotEvent_LwPullLogTplResult();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectCoreEvents();
    void setupUi();
    void setupHeader();
    void setupSearch();
    void initToolBar();
    void addFeedbackButton();
    void waitForWorkItems();
    void setupPresence();
    void initStatusMenu();
    void initTrayMenu();
    void addPresenceEntries(Menu* menu);
    // The avatar, the status button and the lists after a change of presence.
    void showPresence(bool offline);
    // True when logged in; otherwise the offline box over this window.
    bool checkOnline();
    QString ownSignature() const;
    template <class T> T* formChild(const char* name) const
    {
        return m_mainForm->findChild<T*>(QLatin1String(name));
    }

    std::unique_ptr<MainWndOpeners> m_openers;
    std::unique_ptr<ConversationOpeners> m_chatOpeners;
    std::unique_ptr<SessionView> m_sessionView;
    std::unique_ptr<OrgView> m_orgView;
    std::unique_ptr<RosterView> m_rosterView;
    std::unique_ptr<LwTab> m_lwTab;
    std::unique_ptr<WndAnimation> m_tabAnimation;
    std::vector<std::string> m_logTplNames;
    int m_curTab = SessionTab;

    QWidget* m_mainForm = nullptr;
    AvatarWidget* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QStackedWidget* m_signWidget = nullptr;
    QPushButton* m_signButton = nullptr;
    QPushButton* m_statusButton = nullptr;
    EdgeDocker* m_dock = nullptr;
    QLineEdit* m_signEdit = nullptr;
    SearchBarWidget* m_search = nullptr;
    PYSearchView* m_searchView = nullptr;
    QStackedWidget* m_resultStack = nullptr;
    QStackedWidget* m_tabStack = nullptr;
};
