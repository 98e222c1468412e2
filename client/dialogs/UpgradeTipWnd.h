#pragma once

#include "client/framework/BaseWnd.h"

// "提示": this version is no longer supported; start the updater or quit.
// At most one free-standing tip exists (instance); the login window runs one
// of its own modally.
class UpgradeTipWnd : public BaseWnd {
    Q_OBJECT
public:
    UpgradeTipWnd();
    ~UpgradeTipWnd() override;

    static UpgradeTipWnd* instance(bool create);

private slots:
    // Starts the updater with the running and the offered version; the tip
    // stays open.
    void on_btnUpgrade_clicked();
    // Closes the tip and marks the application as quitting.
    void on_btnClose_clicked();
};
