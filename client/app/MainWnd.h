#pragma once

#include "client/framework/BaseWnd.h"

class Menu;
class QLabel;
class QPushButton;
class QStackedWidget;

// The main panel that each successful login opens, titled "Orvan": the header
// with the user's name and signature on the theme colour, and the tray menu's
// entries for opening the panel, switching account and quitting. Closing it
// hides it (minimises it where no tray host runs) unless the user quits or
// switches account; then it stores its geometry, ends the event loop (1 for a
// switch) and frees itself.
class MainWnd : public BaseWnd {
    Q_OBJECT
public:
    MainWnd();
    ~MainWnd() override;

    void setNameText(const QString& name);
    // "编辑个性签名" when empty; line feeds as blanks, "&" doubled, elided.
    void setSignatureText(const QString& signature);

public slots:
    void slotSwitchUser();
    void slotQuit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    void initTrayMenu();

    QWidget* m_mainForm = nullptr;
    QLabel* m_name = nullptr;
    QStackedWidget* m_signWidget = nullptr;
    QPushButton* m_signButton = nullptr;
};
