#pragma once

#include "client/framework/BaseWnd.h"

// "新功能介绍": once after each change of the program's version, a picture of
// what is new, in a scroll area. At most one exists; closing frees it.
class ShowUpdateWnd : public BaseWnd {
    Q_OBJECT
public:
    // Created without parent when asked to; null otherwise when there is none.
    static ShowUpdateWnd* instance(bool create);
    ~ShowUpdateWnd() override;

    // True when the window is due for the running version: AppVer.ini
    // (<app data>/Orvan/Show) is missing, or the version it remembers does
    // not begin with the running one; the running version is then written
    // there. A stored text that begins with the running version is equal.
    // Needs no window: the window is made only when due.
    static bool checkVersion();

private:
    ShowUpdateWnd();
};
