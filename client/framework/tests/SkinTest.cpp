#include "client/framework/Skin.h"
#include "client/framework/AppProxyStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <gtest/gtest.h>

namespace {

TEST(SkinTest, noSkinBeforeTheFirstCreatingCallThenOneForGood)
{
    EXPECT_EQ(nullptr, Skin::instance(false));
    Skin* skin = Skin::instance(true);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(skin, Skin::instance(false));
    EXPECT_EQ(skin, Skin::instance(true));
    EXPECT_EQ(QColor("#2888e2"), skin->themeColor());
}

TEST(SkinTest, startUpWithoutResourcePacksLeavesTheProgramUnskinned)
{
    // The test program's folder has no "Resource" folder.
    EXPECT_TRUE(Skin::instance(true)->init());
    EXPECT_NE(nullptr, dynamic_cast<AppProxyStyle*>(QApplication::style()));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(SkinTest, applicationStyleDrawsNoFocusRectangle)
{
    AppProxyStyle style;
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 30, 14);
    option.palette = QApplication::palette();
    {
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
        EXPECT_EQ(blank, image);
        style.drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter);
    }
    // Other elements are drawn as the platform's style draws them.
    EXPECT_NE(blank, image);
}

TEST(SkinTest, programFontResolvesToWenQuanYiMicroHei)
{
    // scripts/bootstrap.sh installs the font and the fontconfig alias of the name.
    const QFont font(QStringLiteral("微软雅黑"), 9);
    EXPECT_EQ(QString("WenQuanYi Micro Hei"), QFontInfo(font).family());
}

} // namespace
