#include "client/framework/WidgetHelpers.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WidgetHelpersTest, makeFontGivesFamilyAndSizeAtNormalWeight)
{
    const QFont font = makeFont(QStringLiteral("微软雅黑"), 10);
    EXPECT_EQ(QString("微软雅黑"), font.family());
    EXPECT_EQ(10, font.pointSize());
    EXPECT_EQ(QFont::Normal, font.weight());
    EXPECT_FALSE(font.italic());
}

TEST(WidgetHelpersTest, topLevelWidgetOfFollowsTheParentChain)
{
    EXPECT_EQ(nullptr, topLevelWidgetOf(nullptr));
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* label = new QLabel(panel);
    auto* helper = new QObject(label);
    EXPECT_EQ(&window, topLevelWidgetOf(helper));
    EXPECT_EQ(&window, topLevelWidgetOf(label));
    EXPECT_EQ(&window, topLevelWidgetOf(&window));

    QObject root;
    auto* child = new QObject(&root);
    EXPECT_EQ(nullptr, topLevelWidgetOf(child));
}

} // namespace
