#pragma once

#include <QObject>
#include <QPointer>

class MainWnd;
class StartUpdateCheck;
class TrayIcon;

// The top level of the GUI for one process: the modal login window (the tray
// icon is made and the start's update check started once the first one has
// painted) and the main window with the application's event loop, until the
// user quits; a loop result of 1 (switch account) returns to the login window.
// A hand-over to the updater closes the login window and ends the loop; no
// main window opens before the check has answered.
class AppMainFrame : public QObject {
public:
    // The frame; created on the first call that allows it, null before and
    // after its run.
    static AppMainFrame* instance(bool create);

    // Runs the loop and frees the frame; the result of the last event loop,
    // 0 when none ran.
    int run();
    // Shows a new login window modally and frees it; 1 when the user logged
    // in. The tray icon exists when it returns.
    int execLogin();
    // Makes the tray icon once and shows it where a tray host runs, or once
    // one starts; it lives as long as the frame.
    TrayIcon* showTrayIcon();
    TrayIcon* trayIcon() const;
    // Makes and shows the main window of a login; it becomes the program's
    // main window (appMainWnd).
    MainWnd* openMainWnd();
    // What the loop shows after each login when it is due (the what's-new
    // window): the dialogs sit above this component, so the program hands it in.
    static void setWhatsNew(void (*show)());
    // How the loop makes the main window of each login: the window sits above
    // this component, so the program hands it in.
    static void setMainWndFactory(MainWnd* (*make)());
    // The main window of the last login until it frees itself.
    MainWnd* mainWnd() const;
    // The start's update check, not owned (none: no check); before run.
    void setUpdateCheck(StartUpdateCheck* check);

    ~AppMainFrame() override;

private:
    AppMainFrame() = default;
    void showWhatsNew();

    QPointer<MainWnd> m_mainWnd;
    QPointer<TrayIcon> m_trayIcon;
    QPointer<StartUpdateCheck> m_updateCheck;
};

// The main window, or null when there is no frame or no main window.
MainWnd* appMainWnd();
// The tray icon, or null when there is no frame or no icon yet.
TrayIcon* appTrayIcon();
