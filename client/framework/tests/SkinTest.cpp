/*
 * Starts the skin with and without its resource packs and checks the style sheet, window
 * description, status pictures, painted frame and application style that result. The skin, the
 * mounted packs and the application's style belong to the whole process and pass from one test to
 * the next. Cases that need an untouched program therefore leave early unless inFreshProcess()
 * holds, and the case that changes the theme colour sets it back. The status picture cases need
 * the skin made and the packs mounted before them.
 */
#include "client/framework/Skin.h"
#include "client/framework/AppProxyStyle.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/gui/ResourcePacks.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <gtest/gtest.h>

namespace skin_test {

namespace {

TEST(SkinTest, noSkinBeforeTheFirstCreatingCallThenOneForGood)
{
    // The skin does not exist before it.
    if (!ovtest::inFreshProcess())
        return;
    // With false the call only looks and may give null; with true it makes the skin if there is
    // none. This must come first, as no later call can show the state before the skin.
    EXPECT_EQ(nullptr, Skin::instance(false));
    Skin* skin = Skin::instance(true);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(skin, Skin::instance(false));
    EXPECT_EQ(skin, Skin::instance(true));
    EXPECT_EQ(QColor("#2888e2"), skin->themeColor());
}

TEST(SkinTest, themeColourChangesOnlyToAnotherColour)
{
    Skin* skin = Skin::instance(true);
    // The skin still has its first colour here, so setting the same one reports no change.
    EXPECT_FALSE(skin->setThemeColor(QColor("#2888e2")));
    EXPECT_TRUE(skin->setThemeColor(QColor("#ff0000")));
    EXPECT_EQ(QColor("#ff0000"), skin->themeColor());
    // Puts the first colour back: the skin is shared, and the frame test below compares its pixels
    // with it.
    EXPECT_TRUE(skin->setThemeColor(QColor("#2888e2")));
}

// The test program's folder has no "Resource" folder; the test main's packs
// are taken away for this case.
TEST(SkinTest, startUpWithoutResourcePacksLeavesTheProgramUnskinned)
{
    // Nothing skinned the program before.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::unmountResourcePacks();
    Skin* skin = Skin::instance(true);
    // Missing packs are no failure of init: it returns true, and the proxy style is installed all
    // the same.
    EXPECT_TRUE(skin->init());
    EXPECT_NE(nullptr, dynamic_cast<AppProxyStyle*>(QApplication::style()));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    const WndDescription& description = Skin::instance(true)->defaultDescription();
    EXPECT_TRUE(description.sysButtonForm().isEmpty());
    EXPECT_EQ(QMargins(), description.layoutMargins());
    // Held by reference on purpose: a copy of the null picture would stay null when the packs
    // arrive, while the object referred to is filled in by the second init.
    const QPixmap& warning = getStatusPixmap(4);
    EXPECT_TRUE(warning.isNull());
    // Started again over the packs, the picture asked for before shows where
    // it was handed out.
    ASSERT_TRUE(ovtest::mountResourcePacks());
    EXPECT_TRUE(skin->init());
    EXPECT_FALSE(warning.isNull());
    EXPECT_EQ(&warning, &getStatusPixmap(4));
}

// A folder of the build's packs; Default.rdb damaged when asked.
QString packFolder(const ovtest::TempDir& dir, bool damagedDefault = false)
{
    // The folder lives in the caller's TempDir, which has to outlast the use of the returned path.
    const QString folder = QString::fromStdString(dir.path());
    for (const char* pack : {"Res.rdb", "Default.rdb"})
        QFile::copy(ovtest::resourcePackDir() + "/" + pack, folder + "/" + pack);
    // Written after the copying, so it replaces the sound pack. The text begins with "qres", as a
    // binary Qt resource does, so a look at the first four letters would not find the damage.
    if (damagedDefault)
        ovtest::writeFile(dir.file("Default.rdb"), "qres, but no pack");
    return folder;
}

TEST(SkinTest, startUpMountsThePacksReadAheadForItsFolder)
{
    // The packs of the test main are taken away.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::unmountResourcePacks();
    ovtest::TempDir dir;
    const QString folder = packFolder(dir);
    // The same folder has to be given to init, as packs read ahead count for their own folder
    // only.
    Skin::preloadPacks(folder);
    EXPECT_TRUE(Skin::instance(true)->init(folder));
    // The style sheet comes from Default.rdb and face.xml from Res.rdb, so the two checks cover
    // both packs.
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    EXPECT_TRUE(QFile::exists(":/Res/FaceMgr/face.xml"));
}

TEST(SkinTest, startUpFromAnotherFolderThanTheOneReadAheadMountsItsOwnPacks)
{
    if (!ovtest::inFreshProcess())
        return;
    ovtest::unmountResourcePacks();
    ovtest::TempDir ahead, own;
    // The packs read ahead here are sound: had init used them, common.qss would exist and the
    // program would have a style sheet.
    Skin::preloadPacks(packFolder(ahead));
    // Its own Default.rdb is damaged: left out, not taken from the other folder.
    EXPECT_TRUE(Skin::instance(true)->init(packFolder(own, true)));
    // The packs are taken one by one: Res.rdb is mounted although the Default.rdb beside it is
    // damaged.
    EXPECT_TRUE(QFile::exists(":/Res/FaceMgr/face.xml"));
    EXPECT_FALSE(QFile::exists(":/qss/common.qss"));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(SkinTest, startUpWithThePacksSkinsTheProgram)
{
    Skin* skin = Skin::instance(true);
    EXPECT_TRUE(skin->init());
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    const WndDescription& description = skin->defaultDescription();
    // QMargins takes left, top, right, bottom, so the wide margin of 32 is at the top.
    EXPECT_EQ(QMargins(8, 32, 8, 8), description.layoutMargins());
    EXPECT_EQ(":/ui/sysbutton.ui", description.sysButtonForm());
    EXPECT_EQ(QMargins(8, 8, 8, 8), description.border());
    EXPECT_EQ(QMargins(8, 8, 8, 8), description.shadow());
    EXPECT_EQ(QSize(16, 16), WndDescription::windowIcon().size());
}

struct StatusCase {
    const char* name;
    int id;
    bool present;
};

class StatusPixmapTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusPixmapTest, picturesOfTheTableByNumber)
{
    // Asked with false, so that a skin nobody has made shows up here and not as missing pictures
    // below.
    ASSERT_NE(nullptr, Skin::instance(false)); // started up with the packs above
    // A number without a picture gives a null pixmap, not an error.
    EXPECT_EQ(GetParam().present, !getStatusPixmap(GetParam().id).isNull());
}

// Besides numbers in use, the cases try the gap at 10, the first number past the end (87), one far
// above and a negative one.
INSTANTIATE_TEST_SUITE_P(
    SkinTest, StatusPixmapTest,
    ::testing::Values(StatusCase{"success", 3, true}, StatusCase{"warning", 4, true},
                      StatusCase{"error", 5, true}, StatusCase{"buttonPressed", 29, true},
                      StatusCase{"buttonNormal", 31, true}, StatusCase{"more", 9, true},
                      StatusCase{"playSprite", 15, true}, StatusCase{"ownBubble", 19, true},
                      StatusCase{"otherBubble", 20, true}, StatusCase{"cardBackground", 11, true},
                      StatusCase{"tipBand", 14, true}, StatusCase{"unused10", 10, false},
                      StatusCase{"aboveTheTable", 87, false}, StatusCase{"farAbove", 1000, false},
                      StatusCase{"negative", -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinTest, theStatusTableHolds85IdsFrom1To86Without10)
{
    std::map<int, QPixmap> pixmaps;
    loadStatusPixmaps(pixmaps);
    // From 1 to 86 are 86 numbers; 85 entries leave one out, and the last check shows that it is
    // 10. The map is sorted, so its ends are the lowest and highest number.
    EXPECT_EQ(85u, pixmaps.size());
    EXPECT_EQ(1, pixmaps.begin()->first);
    EXPECT_EQ(86, pixmaps.rbegin()->first);
    EXPECT_EQ(0u, pixmaps.count(10));
}

TEST(SkinTest, statusPictureReferencesStayValid)
{
    const QPixmap* first = &getStatusPixmap(4);
    // Numbers without a picture share one object: 10, the gap, and 99, above the table, give the
    // same address.
    const QPixmap* unknown = &getStatusPixmap(10);
    EXPECT_EQ(first, &getStatusPixmap(4));
    EXPECT_EQ(unknown, &getStatusPixmap(99));
}

TEST(SkinTest, themeFrameFillsTheRectangleAndShadowsItsSurroundings)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter has its own block so that painting has ended before the pixels are read.
        QPainter painter(&image);
        Skin::instance(true)->paintFrame(&painter, QRect(20, 20, 60, 60));
    }
    EXPECT_EQ(QColor("#2888e2").rgb(), image.pixel(20, 20));
    // QRect(20, 20, 60, 60) covers 20 to 79, as 20 + 60 - 1 = 79; pixel 80 is already outside.
    EXPECT_EQ(QColor("#2888e2").rgb(), image.pixel(79, 79));
    // The frame picture's shadow reaches 8 pixels out on every side.
    for (const QPoint& p : {QPoint(50, 19), QPoint(19, 50), QPoint(80, 50), QPoint(50, 80)})
        EXPECT_LT(qGray(image.pixel(p)), 255) << p.x() << "," << p.y();
    // Nine pixels out, just past the shadow: on the left it covers 12 to 19, so 11 is still white;
    // on the right 80 to 87, so 88 is.
    for (const QPoint& p : {QPoint(50, 11), QPoint(11, 50), QPoint(88, 50), QPoint(50, 88)})
        EXPECT_EQ(qRgb(255, 255, 255), image.pixel(p)) << p.x() << "," << p.y();
}

TEST(SkinTest, applicationStyleDrawsNoFocusRectangle)
{
    AppProxyStyle style;
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The copy shares its pixels with the image until the painter writes, then keeps the white
    // ones.
    const QImage blank = image;
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 30, 14);
    option.palette = QApplication::palette();
    {
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
        EXPECT_EQ(blank, image);
        // Drawn into the same image, to show that the style holds back the focus rectangle and not
        // drawing in general.
        style.drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter);
    }
    // Other elements are drawn as the platform's style draws them.
    EXPECT_NE(blank, image);
}

TEST(SkinTest, programFontResolvesToWenQuanYiMicroHei)
{
    // scripts/bootstrap.sh installs the font and the fontconfig alias of the name.
    const QFont font(QStringLiteral("微软雅黑"), 9);
    // QFontInfo tells the font really used; QFont::family() would only repeat the name asked for.
    EXPECT_EQ(QString("WenQuanYi Micro Hei"), QFontInfo(font).family());
}

} // namespace

} // namespace skin_test
