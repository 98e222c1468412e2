#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/OrvanApp.h"
#include "client/app/UpdateRecovery.h"
#include "client/dialogs/ShowUpdateWnd.h"

#include <QPixmap>

namespace {

// After each login: the what's-new window, when it is due for this version
// and its picture loads.
void showWhatsNew()
{
    if (ShowUpdateWnd::checkVersion() &&
        !QPixmap(QStringLiteral(":/Res/ShowUpdate/NewFunctionIntroduction.png")).isNull())
        ShowUpdateWnd::instance(true)->show();
}

} // namespace

int main(int argc, char** argv)
{
    repairInterruptedUpdate(argv);
    OrvanApp::prepareProcess();
    AppMainFrame::setWhatsNew(&showWhatsNew);
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    OrvanApp app(argc, argv);
    return app.run();
}
