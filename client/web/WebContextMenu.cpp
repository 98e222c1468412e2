/*
 * Replaces a web view's context menu with one built anew for each right click. showMenu picks the
 * entries from what lies under the pointer, and each entry takes its enabled state from the page's
 * matching web action and triggers that action.
 */
#include "client/web/WebContextMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWebEngineContextMenuData>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QString text(const char* source)
{
    return QCoreApplication::translate("WebContextMenu", source);
}

void addEntry(QMenu* menu, QWebEnginePage* page, const char* caption, QWebEnginePage::WebAction action)
{
    QAction* entry = menu->addAction(text(caption));
    entry->setEnabled(page->action(action)->isEnabled());
    // With the page as context, the connection ends if the page is destroyed while the menu is
    // open.
    QObject::connect(entry, &QAction::triggered, page, [page, action] { page->triggerAction(action); });
}

void showMenu(QWebEngineView* view, bool withNavigation, const QPoint& pos)
{
    QWebEnginePage* page = view->page();
    const QWebEngineContextMenuData& data = page->contextMenuData();
    auto* menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (data.isContentEditable()) {
        addEntry(menu, page, "剪切", QWebEnginePage::Cut);
        addEntry(menu, page, "复制", QWebEnginePage::Copy);
        addEntry(menu, page, "粘贴", QWebEnginePage::Paste);
        menu->addSeparator();
        addEntry(menu, page, "全选", QWebEnginePage::SelectAll);
    } else if (!data.selectedText().isEmpty()) {
        addEntry(menu, page, "复制", QWebEnginePage::Copy);
    } else if (data.linkUrl().isValid()) {
        addEntry(menu, page, "复制链接地址", QWebEnginePage::CopyLinkToClipboard);
    }
    if (withNavigation) {
        // When nothing was added above, this separator comes first, and QMenu hides it by default.
        menu->addSeparator();
        addEntry(menu, page, "后退", QWebEnginePage::Back);
        addEntry(menu, page, "前进", QWebEnginePage::Forward);
        addEntry(menu, page, "重新加载", QWebEnginePage::Reload);
    }
    // Happens without navigation over plain text with nothing selected; a menu never shown is
    // never closed, so WA_DeleteOnClose would not free it.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    // popup returns at once, which is why the menu lives on the heap.
    menu->popup(view->mapToGlobal(pos));
}

} // namespace

void useOwnContextMenu(QWebEngineView* view, bool withNavigation)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, withNavigation](const QPoint& pos) { showMenu(view, withNavigation, pos); });
}
