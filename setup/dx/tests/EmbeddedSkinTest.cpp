/*
 * Checks that a skin folder packed into the program at build time opens like any other skin, and
 * that a layout, a style and a label text can be read from it.
 */
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxSkinResource.h"
#include "setup/dx/dxWindowBase.h"

#include <gtest/gtest.h>

// Made by the build from the folder embedded/.
dxSkinResource EmbeddedTestSkin();

namespace embedded_skin_test {

namespace {

TEST(EmbeddedSkinTest, theBuildPacksAFolderIntoTheProgram)
{
    const dxSkinResource skin = EmbeddedTestSkin();
    ASSERT_TRUE(dxSkin::Instance().Open(skin.data, skin.size));
    EXPECT_TRUE(dxSkin::Instance().HasEntry("about"));
    // The style is found by its path, so packing has to keep subfolder names.
    EXPECT_NE(dxSkin::Instance().FindStyle("styles/about_bkgnd"), nullptr);
    dxWindowBase window;
    EXPECT_TRUE(dxSkin::Instance().LoadLayout(window, "about"));
    EXPECT_EQ(window.InitialWidth(), 320);
    auto* label = dynamic_cast<dxLabel*>(window.FindControl(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), L"Orvan");
    // The skin instance is shared by the whole process, so it is closed for the next test.
    dxSkin::Instance().Close();
}

} // namespace

} // namespace embedded_skin_test
