/*
 * Checks the hot key where no key can be grabbed: how a key sequence becomes a pair of flags and
 * key, what loading leaves behind, how a finished or cancelled capture reaches the clipboard and
 * the signals, and that nothing starts before a login. The hot key object is shared by the whole
 * process through instance(), so state left by one test can reach the next. Tests that need an
 * untouched process therefore return early unless inFreshProcess() is true.
 */
#include "client/app/GlobalHotKey.h"

#include "testing/FreshProcess.h"
#include "testing/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace global_hot_key_test {

namespace {

// One key sequence with the pair expected from it; the name becomes the suffix of the generated
// test's name.
struct KeyCase {
    const char* name;
    const char* sequence;
    // A sum of bits: Alt 1, Ctrl 2, Shift 4, so Ctrl+Alt gives 3 and all three give 7.
    int flags;
    int key;
};

class GlobalHotKeyMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GlobalHotKeyMapTest, modifiersBecomeFlagsAndMetaTakesNoPart)
{
    const KeyCase& c = GetParam();
    const GlobalHotKey::HotKey key = GlobalHotKey::hotKeyOf(QKeySequence(c.sequence));
    EXPECT_EQ(c.flags, key.first);
    EXPECT_EQ(c.key, key.second);
}

// Meta adds no bit, so Meta+Ctrl+B is the same pair as Ctrl+B. Of a sequence with two steps only
// the first counts: "Ctrl+Q, Alt+W" gives 2 and 0x51.
INSTANTIATE_TEST_SUITE_P(GlobalHotKeyTest, GlobalHotKeyMapTest,
                         ::testing::Values(KeyCase{"defaultKey", "Ctrl+Alt+A", 3, 0x41},
                                           KeyCase{"metaDropped", "Meta+Ctrl+B", 2, 0x42},
                                           KeyCase{"shift", "Shift+1", 4, 0x31},
                                           KeyCase{"allThree", "Ctrl+Alt+Shift+Z", 7, 0x5A},
                                           KeyCase{"firstCombinationOnly", "Ctrl+Q, Alt+W", 2, 0x51}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalHotKeyTest, defaultIdIsFlagsXorKey)
{
    const GlobalHotKey::HotKey key = GlobalHotKey::hotKeyOf(QKeySequence("Ctrl+Alt+A"));
    // Ctrl+Alt is 3 and A is 0x41; 3 ^ 0x41 = 0x42.
    EXPECT_EQ(0x42, key.first ^ key.second);
}

TEST(GlobalHotKeyTest, loadingWithoutAGrabbingPlatformRegistersNothingAndGoesOn)
{
    // The first load of the process.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    // HOME has to point to the temporary directory before this call, because loading creates the
    // shortcut folder below it.
    GlobalHotKey::loadShortcut();
    // The offscreen platform cannot grab keys: the refusal leaves the map empty.
    ASSERT_NE(nullptr, GlobalHotKey::instance(false));
    EXPECT_TRUE(GlobalHotKey::instance(false)->registeredKeys().isEmpty());
    EXPECT_TRUE(QDir(QString::fromStdString(home.file("Documents/Orvan/Shortcut"))).exists());
    // An empty sequence is refused with 0, the same result as for a key that cannot be registered.
    EXPECT_EQ(0, GlobalHotKey::instance(false)->registerShortcut(QKeySequence(), false));
}

TEST(GlobalHotKeyTest, theCaptureEndsWithTheImageOnTheClipboardOrLeavesItAsItWas)
{
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    QStringList names;
    // The hot key outlives this test, while the lambdas hold references to its locals. Destroying
    // the context cuts the connections, and it goes before the names do.
    QObject context;
    QObject::connect(hotKey, &GlobalHotKey::screenShotCancelled, &context, [&] { names << "cancelled"; });
    QObject::connect(hotKey, &GlobalHotKey::screenShotCompleted, &context, [&] {
        names << "completed";
        // Receivers paste from the clipboard on this signal.
        EXPECT_EQ(QSize(30, 20), QApplication::clipboard()->image().size());
    });
    QApplication::clipboard()->setText("kept");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);

    // A real image is passed even for the cancelled end, so the checks below show that the flag
    // alone keeps it off the clipboard.
    hotKey->slotScrnShotCompleted(image, false);
    EXPECT_EQ(QStringList{"cancelled"}, names);
    EXPECT_EQ(QString("kept"), QApplication::clipboard()->text());
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    hotKey->slotScrnShotCompleted(image, true);
    EXPECT_EQ((QStringList{"cancelled", "completed"}), names);
    // Images of different formats do not compare equal, so the clipboard's copy is first brought
    // to the format of the original.
    EXPECT_EQ(image, QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32));
}

TEST(GlobalHotKeyTest, beforeTheFirstLoginNothingStarts)
{
    if (!ovtest::inFreshProcess())
        return;
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    QWidget window;
    int starts = 0;
    QObject context;
    QObject::connect(hotKey, &GlobalHotKey::screenShotStart, &context, [&] { ++starts; });
    hotKey->startScreenShot();
    hotKey->startScreenShotFor(&window);
    EXPECT_EQ(0, starts);
    // The window passed to startScreenShotFor() is not remembered either when the start is
    // refused.
    EXPECT_EQ(nullptr, hotKey->originWindow());
    // A key that is not registered is not the hot key.
    EXPECT_FALSE(hotKey->onHotKey(3, 0x41));
}

} // namespace

} // namespace global_hot_key_test
