#include "client/app/OrvanApp.h"

#include "client/app/AppMainFrame.h"
#include "client/app/CrashHandlers.h"
#include "client/app/DataMigration.h"
#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/StartUpdateCheck.h"
#include "client/app/StopSignals.h"
#include "client/app/User.h"
#include "client/app/VersionText.h"
#include "client/framework/NumberText.h"
#include "client/framework/Picview.h"
#include "client/framework/Skin.h"
#include "client/framework/StandardLocations.h"
#include "client/framework/VersionResource.h"
#include "client/framework/WebViews.h"
#include "common/util/FsOperations.h"
#include "common/util/OHelperTime.h"
#include "sdk/core/manager/imanager.h"

#include <QFont>
#include <QTranslator>

#include <cstring>

namespace {

const char* const kModuleCatalogues[] = {"LogIn", "Inkpad", "Picview"};

} // namespace

void OrvanApp::prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    startWithRasterWindows();
    // Read while the application connects to the display.
    Skin::preloadPacks();
}

OrvanApp::OrvanApp(int& argc, char** argv) : QApplication(argc, argv), m_argc(argc), m_argv(argv)
{
    qputenv("QT_OPENGL", "software");
    // Relative times follow the local clock: no server time is ever stored here.
    OHelper::SetServerTime(OHelper::GetTimeMs());
    setFont(QFont(tr("微软雅黑"), 9));
    // The program ends through its quit command only: the main window may be
    // hidden in the tray while the last other window closes.
    setQuitOnLastWindowClosed(false);
    Skin::instance(true)->init();
    GlobalHotKey::loadShortcut();
}

OrvanApp::~OrvanApp() = default;

int OrvanApp::run()
{
    OHelper::fs::set_current_path_to_module_dir();
    addLibraryPath(applicationDirPath());
    installCrashHandlers();
    // Started once the first login window shows, so that the window waits
    // neither for libcurl nor for the server; every way out of runClient
    // waits for its answer.
    StartUpdateCheck updateCheck;
    const int result = runClient(updateCheckWanted() ? &updateCheck : nullptr);
    return updateCheck.handedOver() ? 0 : result;
}

int OrvanApp::runClient(StartUpdateCheck* updateCheck)
{
    // A start that ends before the check answered (no window, or one left at
    // once) still hands over.
    const auto checked = [updateCheck] {
        if (updateCheck)
            updateCheck->waitForAnswer();
    };
    const std::vector<std::string> parts = splitText(productVersion(), ".", true);
    if (parts.size() < 3) {
        checked();
        return -1;
    }
    // Before the core opens any database of the user's.
    migrateDataAtStart(documentsLocation());
    QtOrvanClient* client = QtOrvanClient::instance();
    if (!client->Init(parseInt(parts[0].c_str()), parseInt(parts[1].c_str()), parseInt(parts[2].c_str()))) {
        checked();
        return -1;
    }

    installTranslators();
    Picview::picview()->setIMMngr(client->IMMngr());
    StopSignals stopSignals;
    connect(&stopSignals, &StopSignals::stopRequested, this, &OrvanApp::stopOnSignal);
    AppMainFrame* frame = AppMainFrame::instance(true);
    frame->setUpdateCheck(updateCheck);
    const int result = frame->run();
    checked();
    shutDownCore();
    return result;
}

void OrvanApp::stopOnSignal()
{
    if (User* user = User::instance(false))
        user->quit(true);
    else
        closeAllWindows();
    // Also while an account switch was under way: the program ends.
    exit(0);
}

bool OrvanApp::updateCheckWanted() const
{
    for (int i = 1; i < m_argc; ++i) {
        if (std::strcmp(m_argv[i], "/noupd") == 0)
            return false;
    }
    return true;
}

void OrvanApp::installTranslators()
{
    auto* qt = new QTranslator(this);
    if (qt->load(":/qm/qt_zh_CN.qm"))
        installTranslator(qt);
    for (const char* module : kModuleCatalogues) {
        auto* catalogue = new QTranslator(this);
        if (catalogue->load(applicationDirPath() + "/translation/" + module + "_zh_CN.qm"))
            installTranslator(catalogue);
    }
}

void OrvanApp::shutDownCore()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    client->Stop();
    client->Wait();
    // The next start then need not check the account's files.
    client->CloseAccount();
    ov::IManager* sdk = manager();
    sdk->stop();
    sdk->shutdown();
}
