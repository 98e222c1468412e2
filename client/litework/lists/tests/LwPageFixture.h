#pragma once

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "client/litework/lists/LwTab.h"
#include "core/litework/LwRecords.h"
#include "testing/gui/ModalDriver.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lwtest {

// The LiteWork page built in the main window's form, shown on its work tab,
// for the signed-in user of the test program.
class LwPageFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwPageFixture() : form(loadUiWidget(QStringLiteral(":/ui/main.ui"))), tab(std::make_unique<LwTab>())
    {
        form->resize(360, 640);
        form->findChild<QStackedWidget*>(QStringLiteral("tabStacked"))->setCurrentIndex(1);
        tab->setupUi(form.get());
        form->show();
    }
    ~LwPageFixture() override
    {
        tab.reset();
        form.reset();
    }

    template <class T> T* child(const char* name) const
    {
        T* found = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QString caption(const char* button) const { return child<QPushButton>(button)->text(); }

    // The row menu over the row as the view offers it: each entry's text,
    // and whether it is enabled, read while it is open.
    struct MenuEntry {
        QString text;
        bool enabled;
    };
    std::vector<MenuEntry> menuOn(QListView* view, int row, const char* menuName) const
    {
        std::vector<MenuEntry> entries;
        ovtest::ModalDriver driver(
            [&]() -> QWidget* {
                QWidget* popup = ovtest::ModalDriver::popup();
                return popup && popup->objectName() == QLatin1String(menuName) ? popup : nullptr;
            },
            [&](QWidget* menu) {
                for (QAction* action : static_cast<QMenu*>(menu)->actions()) {
                    if (!action->isSeparator())
                        entries.push_back({action->text(), action->isEnabled()});
                }
                menu->hide();
            });
        view->scrollTo(view->model()->index(row, 0));
        emit view->customContextMenuRequested(view->visualRect(view->model()->index(row, 0)).center());
        EXPECT_TRUE(driver.acted());
        return entries;
    }
    // Chooses a menu entry on the row as the user does: a right click on the
    // row opens the menu, then the entry is chosen in it. meanwhile runs
    // while the menu is open, before the choice.
    static void choose(QListView* view, int row, const char* menuName, const QString& entry,
                       const std::function<void()>& meanwhile = {})
    {
        const QModelIndex index = view->model()->index(row, 0);
        ASSERT_TRUE(index.isValid());
        ASSERT_TRUE(view->isVisible()) << "the list's page is not on show";
        view->scrollTo(index);
        bool found = false;
        ovtest::ModalDriver driver(
            [&]() -> QWidget* {
                QWidget* popup = ovtest::ModalDriver::popup();
                return popup && popup->objectName() == QLatin1String(menuName) ? popup : nullptr;
            },
            [&](QWidget* menu) {
                if (meanwhile)
                    meanwhile();
                for (QAction* action : static_cast<QMenu*>(menu)->actions()) {
                    if (action->text() == entry) {
                        found = true;
                        menu->hide();
                        action->trigger();
                        return;
                    }
                }
                menu->hide();
            });
        QWidget* window = view->window();
        const QPoint pos = view->viewport()->mapTo(window, view->visualRect(index).center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        EXPECT_TRUE(driver.acted());
        EXPECT_TRUE(found) << "no entry " << entry.toStdString();
    }

    std::unique_ptr<QWidget> form;
    std::unique_ptr<LwTab> tab;
};

} // namespace lwtest
