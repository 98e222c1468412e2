/*
 * Checks three free helpers: building a font, climbing from an object to its outermost widget, and
 * loading a picture for a given pixel density. Each test calls its helper directly and keeps its
 * own objects, so the tests can run in any order.
 */
#include "client/framework/WidgetHelpers.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace widget_helpers_test {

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
    // A plain QObject, so the climb has to start at something that is not a widget and pass label
    // and panel to reach the window.
    auto* helper = new QObject(label);
    EXPECT_EQ(&window, topLevelWidgetOf(helper));
    EXPECT_EQ(&window, topLevelWidgetOf(label));
    EXPECT_EQ(&window, topLevelWidgetOf(&window));

    // With no widget in the chain the result is null, not the root object.
    QObject root;
    auto* child = new QObject(&root);
    EXPECT_EQ(nullptr, topLevelWidgetOf(child));
}

// Pictures from the mounted packs: emoticons ship at 1x and 2x, the panel 1x only.
TEST(WidgetHelpersTest, loadPictureTakesTheTwinForDoubleDensity)
{
    const QPixmap plain = loadPicture(":/Res/FaceMgr/em/001.png", 1);
    EXPECT_EQ(QSize(24, 24), plain.size());
    EXPECT_EQ(1, plain.devicePixelRatio());
    const QPixmap twice = loadPicture(":/Res/FaceMgr/em/001.png", 2);
    // 48 pixels at ratio 2 cover the same 24 logical units as the plain picture.
    EXPECT_EQ(QSize(48, 48), twice.size());
    EXPECT_EQ(2, twice.devicePixelRatio());
    const QPixmap single = loadPicture(":/Res/FaceMgr/bkg.png", 2);
    EXPECT_EQ(QSize(24, 24), single.size());
    EXPECT_EQ(1, single.devicePixelRatio());
    EXPECT_TRUE(loadPicture(":/Res/FaceMgr/none.png", 2).isNull());
    EXPECT_TRUE(loadPicture(QString(), 1).isNull());
}

} // namespace

} // namespace widget_helpers_test
