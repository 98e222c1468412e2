#include "client/framework/UiLoader.h"

#include "client/framework/PlainText.h"

#include <QCoreApplication>
#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Our forms use Qt's own widgets only. QUiLoader's constructor loads every
// Designer plug-in under the library paths (the web view's among them), so
// the one loader of the application is built, at the first form, while those
// paths are hidden; nothing is loaded. Forms load on the GUI thread only.
QUiLoader& loader()
{
    static QUiLoader* shared = [] {
        const QStringList libraryPaths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        auto* made = new QUiLoader(QCoreApplication::instance());
        QCoreApplication::setLibraryPaths(libraryPaths);
        made->clearPluginPaths();
        return made;
    }();
    return *shared;
}

} // namespace

QWidget* loadUiWidget(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QWidget* form = loader().load(&file, nullptr);
    // Labels of forms show names and titles from outside: plain unless the
    // form asks for rich text.
    makeLabelsPlain(form);
    return form;
}

void loadUiInto(const QString& path, QWidget* host)
{
    if (!host)
        return;
    QWidget* form = loadUiWidget(path);
    if (!form)
        return;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(form);
}
