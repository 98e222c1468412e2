// The main of widget and model tests: a QApplication with fixed locale, DPI
// and font, and the resource packs mounted; name-based wiring that fails at
// run time fails the test; dialogs that nobody scripted fail the test instead
// of waiting for a user.
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/WebViews.h"
#include "testing/TestSelection.h"
#include "testing/gui/ResourcePacks.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// Broken wiring, forms or style sheets: Qt only warns, and the window shows unstyled.
const char* const kWiringErrors[] = {"No matching signal", "No such signal", "No such slot",
                                     "Designer:", "QFormBuilder", "Could not parse"};

void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    for (const char* error : kWiringErrors) {
        if (message.contains(QLatin1String(error)))
            ADD_FAILURE() << "Qt reported broken wiring: " << message.toStdString();
    }
}

void armAnswerers()
{
    MsgBoxAnswerer::instance().arm(0, [](const MsgBoxAnswerer::Question& q) {
        ADD_FAILURE() << "message box without a scripted answer: " << q.title.toStdString() << ": "
                      << q.text.toStdString();
    });
    FileDialogAnswerer::instance().arm(QStringList(), [](const FileDialogAnswerer::Question& q) {
        ADD_FAILURE() << "file dialog without a scripted answer: " << q.title.toStdString();
    });
}

} // namespace

int main(int argc, char** argv)
{
    // A peer that closes early must fail a test, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    // Started under its own name: each file runs in a process of its own,
    // and this one makes no application.
    if (ovtest::runsFilesApart())
        return ovtest::runTests();
    qInstallMessageHandler(messageHandler);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    startWithRasterWindows();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setFont(QFont(QStringLiteral("微软雅黑"), 9));
    ovtest::mountResourcePacks();
    if (!ovtest::selectTests())
        return 1;
    armAnswerers();
    return ovtest::runTests();
}
