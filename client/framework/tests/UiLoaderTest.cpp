// Forms loaded at run time: Qt's own widgets, no Designer plug-in loaded and
// the application's library paths left as they were.
#include "client/framework/UiLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <memory>

namespace ui_loader_test {

namespace {

// Shared objects mapped into this process from a Designer plug-in folder.
QStringList mappedDesignerPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (text.contains(QStringLiteral("/designer/")))
            found << text.section(QLatin1Char(' '), -1);
    }
    return found;
}

TEST(UiLoaderTest, formLoadsWithoutDesignerPluginsAndKeepsLibraryPaths)
{
    // The system's plug-in folder holds Designer plug-ins; they are in reach.
    QCoreApplication::addLibraryPath(QLibraryInfo::location(QLibraryInfo::PluginsPath));
    const QStringList libraryPaths = QCoreApplication::libraryPaths();

    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QWidget> form(loadUiWidget(QStringLiteral(":/ui/messagebox.ui")));
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->findChildren<QLabel*>().isEmpty());
    }
    EXPECT_EQ("", mappedDesignerPlugins().join(QStringLiteral(", ")).toStdString());
    EXPECT_EQ(libraryPaths, QCoreApplication::libraryPaths());
}

} // namespace

} // namespace ui_loader_test
