#include "client/framework/UiLoader.h"

#include "client/framework/PlainText.h"

#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWidget>

QWidget* loadUiWidget(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    // Our forms use Qt's own widgets only; no Designer plug-in is loaded.
    loader.clearPluginPaths();
    QWidget* form = loader.load(&file, nullptr);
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
