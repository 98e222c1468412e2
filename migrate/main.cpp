// OrvanMigrate: brings the user's per-account databases up to the data format
// of the template 1000.db3 that lies beside the program.
#include "migrate/startup/CSCheck.h"
#include "migrate/startup/MigrateConfig.h"
#include "migrate/ui/DataMigrationThread.h"
#include "migrate/ui/DataMigrationWidget.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const kCatalogue = ":/OrvanMigrate/OrvanMigrate_zh_CN.qm";

int migrate(int argc, char** argv, const CSCheck& check, const std::string& folderName)
{
    QApplication app(argc, argv);
    QTranslator translator;
    if (translator.load(kCatalogue))
        QApplication::installTranslator(&translator);

    DataMigrationWidget window;
    DataMigrationThread worker(check.LocalDataVer(), check.LatestDataVer(), folderName);
    QObject::connect(&worker, &DataMigrationThread::progress, &window, &DataMigrationWidget::onProgress);
    QObject::connect(&worker, &DataMigrationThread::leftBehind, &window, &DataMigrationWidget::onLeftBehind);
    QObject::connect(&worker, &DataMigrationThread::done, &window, &DataMigrationWidget::onClose);
    // Closing waits for the worker to leave its last statement; it is never
    // cut off inside one.
    QObject::connect(&window, &DataMigrationWidget::toClose, &worker, [&worker] { worker.wait(); });

    worker.start();
    window.show();
    const int code = QApplication::exec();
    worker.wait();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments ("-orvan" from the client's launcher) change nothing.
    MigrateConfig config;
    if (!config.LoadConfig()) {
        std::printf(" LoadConfig fail! ");
        return 0;
    }

    // The folder the client keeps the data in.
    const std::string folderName = MigrateConfig::DataFolderName();
    CSCheck check;
    check.SetFolderName(folderName);
    if (!check.BeNeedUpgrade()) {
        std::printf("DB not need update.");
        return 0;
    }
    std::fflush(stdout);
    return migrate(argc, argv, check, folderName);
}
