/*
 * Runs XML window descriptions through the parser and checks the values read, then paints some of
 * them and reads pixels back. One table of cases gives the body of a valid window and a function
 * that checks the result; another gives files that must be refused without disturbing what an
 * earlier parse stored. The painting tests render into an image, one through a small widget and
 * one directly. The icon is shared by the whole process, so its test runs its body only in a fresh
 * one.
 */
#include "client/framework/WndDescription.h"
#include "testing/FreshProcess.h"
#include "testing/HostileInput.h"
#include "testing/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wnd_description_test {

namespace {

// The three button flags that a default description carries and that minbox, maxbox and sysmenu
// set to 0 take away.
const Qt::WindowFlags kMin = Qt::WindowMinimizeButtonHint;
const Qt::WindowFlags kMax = Qt::WindowMaximizeButtonHint;
const Qt::WindowFlags kMenu = Qt::WindowSystemMenuHint;

QString writeFixture(const ovtest::TempDir& dir, const std::string& name, const std::string& text)
{
    ovtest::writeFile(dir.file(name), text);
    return QString::fromStdString(dir.file(name));
}

// The picture has a single colour, so one pixel is enough to tell which file was loaded.
QString writePicture(const ovtest::TempDir& dir, const std::string& name, const QColor& colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(dir.file(name));
    image.save(path, "PNG");
    return path;
}

TEST(WndDescriptionIconTest, onlyTheFirstIconEverParsedIsUsed)
{
    // No description with an icon was parsed before in the process.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::TempDir dir;
    const QString red = writePicture(dir, "red.png", Qt::red);
    const QString blue = writePicture(dir, "blue.png", Qt::blue);
    // The icon is read without any description object, and is null until a parse has supplied one.
    EXPECT_TRUE(WndDescription::windowIcon().isNull());

    WndDescription first;
    ASSERT_TRUE(first.parse(
        writeFixture(dir, "a.xml", "<window><icon src=\"" + red.toStdString() + "\"/></window>")));
    WndDescription second;
    ASSERT_TRUE(second.parse(
        writeFixture(dir, "b.xml", "<window><icon src=\"" + blue.toStdString() + "\"/></window>")));
    // The second parse succeeds as well, yet the icon is still the red one: later icons do not
    // replace the first.
    EXPECT_EQ(QColor(Qt::red).rgb(), WndDescription::windowIcon().toImage().pixel(1, 1));
}

// One valid document. The name becomes part of the test name, so it has to be unique and made of
// characters gtest accepts there.
struct ParseCase {
    const char* name;
    std::string body; // the children of <window>
    std::function<void(const WndDescription&)> check;
};

class WndDescriptionParseTest : public ::testing::TestWithParam<ParseCase> {};

// Each case starts from a new description, so what its body leaves out keeps the default. The
// wrapper also puts an XML declaration and a comment before the root, which the parser has to step
// over.
TEST_P(WndDescriptionParseTest, appliesTheElementsOverTheDefaults)
{
    ovtest::TempDir dir;
    WndDescription description;
    ASSERT_TRUE(description.parse(
        writeFixture(dir, "window.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- fixture -->\n<window>" +
                         GetParam().body + "</window>")));
    GetParam().check(description);
}

INSTANTIATE_TEST_SUITE_P(
    WndDescriptionTest, WndDescriptionParseTest,
    ::testing::Values(
        ParseCase{"defaults", "",
                  [](const WndDescription& d) {
                      EXPECT_EQ(QMargins(), d.layoutMargins());
                      // QSize(-1, -1) is Qt's invalid size, so an unset radius can be told from a
                      // radius of 0.
                      EXPECT_EQ(QSize(-1, -1), d.radius());
                      EXPECT_EQ(kMin | kMax | kMenu, d.windowButtons());
                      EXPECT_TRUE(d.titleShown() && d.draggable() && d.theme());
                      EXPECT_EQ(0, d.captionHeight());
                  }},
        ParseCase{"twoMarginsLeaveTheOthersZero", "<layout margins=\"8,32\"/>",
                  [](const WndDescription& d) { EXPECT_EQ(QMargins(8, 32, 0, 0), d.layoutMargins()); }},
        ParseCase{"numbersStopAtTheFirstOtherCharacter", "<layout margins=\" 12,-3,+4,x\"/>",
                  [](const WndDescription& d) { EXPECT_EQ(QMargins(12, -3, 4, 0), d.layoutMargins()); }},
        ParseCase{"formsAndTheSystemButtonsOfTheLayout",
                  "<layout file=\":/ui/a.ui\"><sysbutton><layout file=\":/ui/sys.ui\"/></sysbutton></layout>",
                  [](const WndDescription& d) {
                      // The layout inside sysbutton supplies its own form and does not replace the
                      // form of the layout around it.
                      EXPECT_EQ(":/ui/a.ui", d.layoutForm());
                      EXPECT_EQ(":/ui/sys.ui", d.sysButtonForm());
                  }},
        ParseCase{"systemButtonsOnlyAsTheLayoutsFirstChild",
                  "<layout><other/><sysbutton><layout file=\":/ui/sys.ui\"/></sysbutton></layout>",
                  [](const WndDescription& d) { EXPECT_EQ("", d.sysButtonForm()); }},
        ParseCase{"titleAndStyle",
                  "<title name=\"消息\" show=\"0\"/><tilte name=\"x\"/>"
                  "<style shadow=\"1,2,3,4\" border=\"5,6,7,8\" radius=\"4,6\" draggable=\"0\" theme=\"0\"/>",
                  [](const WndDescription& d) {
                      // The misspelt tilte element is skipped as unknown, so its name does not
                      // overwrite the title.
                      EXPECT_EQ(QString("消息"), d.title());
                      EXPECT_FALSE(d.titleShown());
                      EXPECT_EQ(QMargins(1, 2, 3, 4), d.shadow());
                      EXPECT_EQ(QMargins(5, 6, 7, 8), d.border());
                      EXPECT_EQ(QSize(4, 6), d.radius());
                      EXPECT_FALSE(d.draggable());
                      EXPECT_FALSE(d.theme());
                  }},
        ParseCase{"emptyFlagIsOn", "<title show=\"\"/><style theme=\"no\"/>",
                  [](const WndDescription& d) { EXPECT_TRUE(d.titleShown() && d.theme()); }},
        ParseCase{"minboxOffStaysOffAfterOne", "<style minbox=\"0\"/><style minbox=\"1\"/>",
                  [](const WndDescription& d) { EXPECT_EQ(kMax | kMenu, d.windowButtons()); }},
        ParseCase{"sysmenuAndMaxboxOff", "<style sysmenu=\"0\" maxbox=\"0\" showtitle=\"0\"/>",
                  [](const WndDescription& d) {
                      EXPECT_EQ(kMin, d.windowButtons());
                      // showtitle on the style element does not hide the title; the show attribute
                      // of the title element does.
                      EXPECT_TRUE(d.titleShown());
                  }},
        ParseCase{"thickframeBringsTheButtonsBack", "<style minbox=\"0\" maxbox=\"0\" thickframe=\"1\"/>",
                  [](const WndDescription& d) {
                      // thickframe set to 1 restores all three buttons although the same element
                      // switched two of them off. The mask leaves other window flags out of the
                      // comparison.
                      EXPECT_EQ(kMin | kMax | kMenu, d.windowButtons() & (kMin | kMax | kMenu));
                      EXPECT_FALSE(d.windowButtons() & Qt::FramelessWindowHint);
                  }},
        ParseCase{"thickframeOtherThanOneChangesNothing", "<style minbox=\"0\" thickframe=\"2\"/>",
                  [](const WndDescription& d) { EXPECT_EQ(kMax | kMenu, d.windowButtons()); }},
        ParseCase{"captionHeightFromTheLastPositiveTop",
                  "<texture><piece top=\"34\"/><piece top=\"78\"/><piece top=\"79\"/>"
                  "<piece top=\"0\"/><piece top=\"-36\"/></texture>",
                  [](const WndDescription& d) {
                      // Each positive top replaces the one before: 34, then 78, then 79. The tops
                      // 0 and -36 are passed over, so 79 stays, while their pieces are still kept
                      // in the texture.
                      EXPECT_EQ(79, d.captionHeight());
                      EXPECT_EQ(5u, d.texture().size());
                  }},
        ParseCase{"pieceEdgesGridAndColour",
                  "<texture><piece left=\"-4\" right=\"297\" bottom=\"63\" scalegrid=\"1,2,3,4\" "
                  "color=\"#f2ffffff\"/></texture>",
                  [](const WndDescription& d) {
                      // Asserted first, because the next line indexes the list and an empty one
                      // has no element 0.
                      ASSERT_EQ(1u, d.texture().size());
                      const TexturePiece& p = d.texture()[0];
                      EXPECT_EQ(-4, p.left());
                      EXPECT_EQ(297, p.right());
                      EXPECT_EQ(63, p.bottom());
                      // The grid reads left, top, right, bottom, so in "1,2,3,4" the right value
                      // is the third number.
                      EXPECT_EQ(3u, p.scaleGrid().right);
                      EXPECT_EQ(TexturePiece::Colour, p.kind());
                      // With eight digits the alpha comes first: in "#f2ffffff" f2 is the alpha
                      // and the rest is white.
                      EXPECT_EQ(qRgba(255, 255, 255, 0xf2), p.colour().rgba());
                  }},
        ParseCase{"sixDigitColourIsTransparent", "<texture><piece color=\"#f8f8f8\"/></texture>",
                  [](const WndDescription& d) { EXPECT_EQ(0, d.texture()[0].colour().alpha()); }},
        ParseCase{"colourWithoutHashStaysUnset", "<texture><piece color=\"ffffffff\"/></texture>",
                  [](const WndDescription& d) {
                      // The attribute alone decides the kind. Its unreadable value leaves an
                      // invalid colour, not some fallback.
                      EXPECT_EQ(TexturePiece::Colour, d.texture()[0].kind());
                      EXPECT_FALSE(d.texture()[0].colour().isValid());
                  }},
        ParseCase{"theLaterOfColourAndImageDecides",
                  "<texture><piece img=\":/missing.png\" color=\"#ff000000\"/>"
                  "<piece color=\"#ff000000\" img=\":/missing.png\"/></texture>",
                  [](const WndDescription& d) {
                      // In the first piece color is written after img and wins; in the second the
                      // order is reversed and the image wins.
                      EXPECT_EQ(TexturePiece::Colour, d.texture()[0].kind());
                      EXPECT_EQ(TexturePiece::Image, d.texture()[1].kind());
                      // The kind stays Image even when the picture cannot be loaded.
                      EXPECT_TRUE(d.texture()[1].image().isNull());
                  }},
        ParseCase{"unknownElementsNestedToTheLimitAreSkipped",
                  ovtest::nested("<x>", "</x>", 63) + "<layout file=\"deep.ui\"/>",
                  [](const WndDescription& d) { EXPECT_EQ("deep.ui", d.layoutForm()); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    std::optional<std::string> text; // none: no file
};

class WndDescriptionFailTest : public ::testing::TestWithParam<FailCase> {};

// Parses a good file and then the bad one into the same object, so anything the failed parse had
// already applied would show.
TEST_P(WndDescriptionFailTest, failsAndLeavesTheRecordAsItWas)
{
    ovtest::TempDir dir;
    WndDescription description;
    // These values differ from the defaults, so a failed parse that reset the record would be
    // noticed as well.
    ASSERT_TRUE(description.parse(
        writeFixture(dir, "good.xml", "<window><layout file=\"a.ui\" margins=\"1,2,3,4\"/></window>")));
    const QString path = GetParam().text ? writeFixture(dir, "bad.xml", *GetParam().text)
                                         : QString::fromStdString(dir.file("missing.xml"));
    EXPECT_FALSE(description.parse(path));
    EXPECT_EQ("a.ui", description.layoutForm());
    EXPECT_EQ(QMargins(1, 2, 3, 4), description.layoutMargins());
    // Some of the bad files switch minbox off before their error. A parse that applied elements as
    // it read them would lose the minimize flag here.
    EXPECT_EQ(kMin | kMax | kMenu, description.windowButtons());
}

// The nesting limit is pinned from both sides: 63 unknown elements inside the window still parse
// in the table above, 64 fail here. The 100000 case requires very deep input to be refused with an
// ordinary false.
INSTANTIATE_TEST_SUITE_P(
    WndDescriptionTest, WndDescriptionFailTest,
    ::testing::Values(FailCase{"missingFile", std::nullopt}, FailCase{"emptyFile", ""},
                      FailCase{"noWindowElement", "<windows><layout file=\"b.ui\"/></windows>"},
                      FailCase{"cutShort", "<window><layout file=\"b.ui\"/><style minbox=\"0\"/><texture>"},
                      FailCase{"mismatchedTags", "<window><layout file=\"b.ui\"></style></window>"},
                      FailCase{"twoRoots", "<window><style minbox=\"0\"/></window><window/>"},
                      FailCase{"notXml", "\x01\x02 not xml"},
                      FailCase{"nestedOnePastTheLimit",
                               "<window>" + ovtest::nested("<x>", "</x>", 64) + "</window>"},
                      FailCase{"nestedHundredThousandDeep",
                               "<window>" + ovtest::nested("<x>", "</x>", 100000) + "</window>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A window painted as the base window paints it: the description inside the shadow.
class DescribedWindow : public QWidget {
public:
    explicit DescribedWindow(const WndDescription& description) : m_description(description)
    {
        // The widget grows by the shadow, so the area left for the description is 340 by 180
        // whatever the shadow is.
        const QMargins& shadow = description.shadow();
        resize(340 + shadow.left() + shadow.right(), 180 + shadow.top() + shadow.bottom());
    }
    QRect painted() const { return rect().marginsRemoved(m_description.shadow()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_description.paint(&painter, painted());
    }

private:
    WndDescription m_description;
};

TEST(WndDescriptionPaintTest, messageBoxShowsThemeBandWhiteBodyAndGreyStrip)
{
    WndDescription description;
    ASSERT_TRUE(description.parse(":/wnd/window.xml"));
    // Parsed into the object that window.xml has already filled, so the order of the two calls
    // matters.
    ASSERT_TRUE(description.parse(":/wnd/messagebox.xml"));
    DescribedWindow window(description);
    // grab() renders the widget into a pixmap without showing it.
    const QImage image = window.grab().toImage();
    const QRect r = window.painted();
    const int x = r.center().x();
    // The band covers the rows from top to top + 29; row top + 30, checked next, is the first
    // white one.
    for (int y = r.top(); y < r.top() + 30; ++y)
        ASSERT_EQ(QColor("#2888e2").rgb(), image.pixel(x, y)) << "y " << y;
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(x, r.top() + 30));
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(r.left(), r.center().y()));
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(r.right(), r.bottom() - 37));
    // QRect::bottom() is the last row inside the rectangle, so this strip is 36 rows high, both
    // ends included.
    for (int y = r.bottom() - 35; y <= r.bottom(); ++y)
        ASSERT_EQ(qRgb(0xf8, 0xf8, 0xf8), image.pixel(x, y)) << "y " << y;
    EXPECT_EQ(qRgb(0xf8, 0xf8, 0xf8), image.pixel(r.left(), r.bottom()));
}

TEST(WndDescriptionPaintTest, transparentAndUnsetColoursPaintNothing)
{
    ovtest::TempDir dir;
    WndDescription description;
    // The theme is off so that only the two pieces could leave a mark. "#ff0000" has six digits
    // and gets alpha 0, and "ff0000ff" lacks the hash and stays invalid, so the white image must
    // come out unchanged.
    ASSERT_TRUE(
        description.parse(writeFixture(dir, "w.xml",
                                       "<window><style theme=\"0\"/><texture><piece color=\"#ff0000\"/>"
                                       "<piece color=\"ff0000ff\"/></texture></window>")));
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        description.paint(&painter, image.rect());
    }
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(10, 10));
}

} // namespace

} // namespace wnd_description_test
