#pragma once

#include "client/framework/BaseWnd.h"

#include <cstdint>
#include <string>

class CustomKeySequenceEdit;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class UserConfig;

// "系统设置": the basic and security pages. Every change is stored the
// moment it is made (config2.ini, the account's login option, the autostart
// entry, shortcut.ini). One at a time; deleted when closed, so the next one
// reloads every value.
class SettingWnd : public BaseWnd {
    Q_OBJECT
public:
    static SettingWnd* instance(bool create);
    ~SettingWnd() override;

    // Scrolls the basic page to the section whose list entry reads text.
    void showPage(const QString& text);
    void setMsgRemindChecked(bool on, bool save);

public slots:
    void wndEnabled(bool enabled);
    // Escape closes the window as its close button does, though it is not modal.
    void reject() override;

private slots:
    void on_listBasic_itemSelectionChanged();
    void on_listSecure_itemSelectionChanged();
    void on_chkAutoRun_stateChanged(int state);
    void on_chkAutoLogin_stateChanged(int state);
    void on_chkTopMost_stateChanged(int state);
    void on_btnChFileDir_clicked();
    void on_btnOpenFileDir_clicked();
    void on_btnRecord_clicked();
    void on_btnBasic_pressed();
    void on_btnSecure_pressed();
    void on_btnCancelRbrPwd_clicked();
    void on_btnChangePwd_clicked();
    void on_chkStateSetting_clicked(bool checked);
    void on_spinBox_valueChanged(int value);
    void on_btnChatCmnSetting_clicked();
    void on_chkMsgRemind_stateChanged(int state);
    void on_chkHideMsgDetail_stateChanged(int state);
    void on_trayRadios_buttonClicked(int id);
    void slotcomboffSdFileSizeChanged(const QString& text);
    void onAccountTextChanged(const QString& text);
    void onValidateTextChanged(const QString& text);
    void onGetValidate();
    void onValidateTimer();
    void slotChangeMobile();
    void slotEvent_offline();
    void slotEvent_login(int errCode);
    void slotUserOffline();
    void slotMsgItemStateChanged(std::string roomId, int alert, int hideDetails);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SettingWnd();
    void setUpShortcutEditor();
    void setUpMobileControls();
    void loadValues();
    void loadLoginOption();
    void loadOffSdFileSize();
    void showRecvdDir(const QString& path);
    void scrollTo(QListWidget* list, QScrollArea* scroll);
    void setPagesEnabled(bool enabled);
    void showTip(const QString& text);
    void startCountdown();
    void saveShortcut(const QString& text);
    UserConfig* config() const;

    QListWidget* listBasic = nullptr;
    QListWidget* listSecure = nullptr;
    QScrollArea* basicScroll = nullptr;
    QScrollArea* secureScroll = nullptr;
    QLineEdit* editRecvdDir = nullptr;
    QComboBox* OffSendFileMaxSize_combo = nullptr;
    QLabel* labelPwd = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QPushButton* btnCancelRbrPwd = nullptr;
    QLineEdit* lineEditAccount = nullptr;
    QLineEdit* lineEditValidate = nullptr;
    QPushButton* btnGetValidate = nullptr;
    QPushButton* btnChangeMobile = nullptr;
    QLabel* labelCurrentMobile = nullptr;
    QLabel* labelTips = nullptr;
    QHBoxLayout* shortcut_hlayout = nullptr;
    CustomKeySequenceEdit* m_shortcutEdit = nullptr;
    QPushButton* btnRecord = nullptr;
    QTimer* m_validateTimer = nullptr;
    int m_secondsLeft = 0;
    int64_t m_countdownStart = 0;
};
