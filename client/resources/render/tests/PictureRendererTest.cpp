/*
 * Checks the table parser, the renderer and the GIF writer, partly by comparing single pixels.
 * Parser tests feed text through readTable(); renderer tests use a fixture whose render() writes
 * an SVG, parses a one-picture table and paints it, leaving the message in error. Refusals are
 * listed as parameter sets of a name, an input and the expected message. The glyph tests pass only
 * where both the icon and the emoji font are installed.
 */
#include "client/resources/render/PictureRenderer.h"
#include "client/resources/render/GifWriter.h"
#include "client/resources/render/PictureTable.h"
#include "testing/TempDir.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextStream>

#include <gtest/gtest.h>

namespace picture_renderer_test {

namespace {

bool readTable(const QString& text, PictureTable& table)
{
    // QTextStream reads through a pointer to a string it may change, so it gets a copy that lives
    // until the reading is done.
    QString copy = text;
    QTextStream in(&copy);
    return table.read(in);
}

TEST(PictureTableTest, readsColoursOptionsAndComments)
{
    PictureTable table;
    // The "#" in "#2888e2" and in "bg=#80ffffff" must survive, while the lone one near the end of
    // the icon's line starts a comment.
    ASSERT_TRUE(readTable("# pictures\n"
                          "colour theme #2888e2\n"
                          "\n"
                          "a/b.png  icon  warning  theme  16x16  px=14 bg=#80ffffff  # a comment\n"
                          "c.png    emoji 1f642 24x24 mirror only1x\n"
                          "d.png    svg   frame.svg 8x4 fill=theme\n",
                          table))
        << table.error().toStdString();
    ASSERT_EQ(3, table.rows().size());
    const PictureRow& icon = table.rows()[0];
    EXPECT_EQ(4, icon.line);
    EXPECT_EQ(PictureRow::Icon, icon.kind);
    EXPECT_EQ(QColor("#2888e2"), icon.colour);
    EXPECT_EQ(QSize(16, 16), icon.size);
    EXPECT_EQ("14", icon.options.value("px"));
    EXPECT_EQ("#80ffffff", icon.options.value("bg"));
    EXPECT_EQ("a/b@2x.png", icon.pathAt(2));
    EXPECT_TRUE(icon.doubleSize);
    // A word without "=" is a flag: the key is there and its value is empty.
    EXPECT_TRUE(table.rows()[1].options.contains("mirror"));
    EXPECT_FALSE(table.rows()[1].doubleSize);
    // The option still holds the text "theme"; only the lookup turns it into a colour.
    EXPECT_EQ(QColor("#2888e2"), table.colour(table.rows()[2].options.value("fill")));
}

// The name becomes part of the test's name, so it may hold only letters and digits. The error is
// compared whole, line number included.
struct BadTableCase {
    const char* name;
    const char* text;
    const char* error;
};

class PictureTableErrorTest : public ::testing::TestWithParam<BadTableCase> {};

TEST_P(PictureTableErrorTest, namesTheLineAndTheFault)
{
    PictureTable table;
    EXPECT_FALSE(readTable(GetParam().text, table));
    EXPECT_EQ(GetParam().error, table.error().toStdString());
}

// The blank line in "noSize" checks that skipped lines are counted. "unknownColour" uses "blue",
// which QColor itself would accept. "animatedIcon" is a well-formed icon row with a frame count,
// so only its kind can be the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    PictureTableTest, PictureTableErrorTest,
    ::testing::Values(
        BadTableCase{"unknownKind", "a.png gif x 1x1\n",
                     "line 1: expected: <path> icon|emoji|svg <source> ..."},
        BadTableCase{"noSize", "\na.png icon warning #ffffff 16\n",
                     "line 2: expected a size <width>x<height>"},
        BadTableCase{"unknownColour", "a.png icon warning blue 16x16\n", "line 1: unknown colour: blue"},
        BadTableCase{"badColourLine", "colour theme blue\n", "line 1: expected: colour <name> <#rrggbb>"},
        BadTableCase{"notPng", "a.jpg svg x.svg 1x1\n",
                     "line 1: a picture is a relative path ending in .png or .gif: a.jpg"},
        BadTableCase{"outsideThePack", "../a.png svg x.svg 1x1\n",
                     "line 1: a picture is a relative path ending in .png or .gif: ../a.png"},
        BadTableCase{"animationWithoutFrames", "a.gif svg x.svg 1x1\n",
                     "line 1: an animation is an svg row with frames=<count>"},
        BadTableCase{"animatedIcon", "a.gif icon stop #ffffff 1x1 frames=2\n",
                     "line 1: an animation is an svg row with frames=<count>"},
        BadTableCase{"listedTwice", "a.png svg x.svg 1x1\na.png svg y.svg 1x1\n",
                     "line 2: picture listed twice: a.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the table and the last message as members, so a test can call render() several times:
// reading resets the table, and each call replaces the error.
class PictureRendererTest : public ::testing::Test {
protected:
    QImage render(const QString& line, int scale = 1)
    {
        ovtest::writeFile(
            svgDir.file("frame.svg"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4\" viewBox=\"0 0 8 4\">"
            "<rect width=\"8\" height=\"4\" fill=\"{fill}\"/></svg>");
        EXPECT_TRUE(readTable("colour theme #2888e2\n" + line + "\n", table)) << table.error().toStdString();
        PictureRenderer renderer(table, QString::fromStdString(svgDir.path()));
        // A failed EXPECT does not end the function; value(0) then gives a default row where an
        // index into an empty list would be out of range.
        const QImage image = renderer.render(table.rows().value(0), scale);
        // Copied out because the renderer ends with this call.
        error = renderer.error().toStdString();
        return image;
    }

    ovtest::TempDir svgDir;
    PictureTable table;
    std::string error;
};

TEST_F(PictureRendererTest, iconIsTheGlyphInItsColourOnItsBackground)
{
    const QImage image = render("a.png icon stop theme 24x24 bg=#ffffff");
    ASSERT_FALSE(image.isNull()) << error;
    EXPECT_EQ(QSize(24, 24), image.size());
    // The centre lies inside the filled square of "stop", and the corner outside it shows the
    // background, which has no radius here and so reaches the edge.
    EXPECT_EQ(QColor("#2888e2").rgba(), image.pixel(12, 12));
    EXPECT_EQ(qRgba(255, 255, 255, 255), image.pixel(0, 0));
    EXPECT_EQ(QSize(48, 48), render("a.png icon stop theme 24x24", 2).size());
}

TEST_F(PictureRendererTest, emojiFillsThePictureAndTakesItsBadge)
{
    // The three code points must join into one glyph, or the renderer refuses them.
    const QImage plain = render("a.png emoji 1f9d1-200d-1f33e 40x40");
    ASSERT_FALSE(plain.isNull()) << error;
    EXPECT_GT(qAlpha(plain.pixel(20, 20)), 0);
    EXPECT_EQ(0, qAlpha(plain.pixel(0, 0))); // the padding
    const QImage badged = render("a.png emoji 1f9d1-200d-1f33e 40x40 badge=1f424");
    ASSERT_FALSE(badged.isNull()) << error;
    // Shows only that the badge changes the picture, not where it sits. The mirror check below
    // needs a glyph that is not symmetric.
    EXPECT_NE(plain, badged);
    EXPECT_NE(plain, render("a.png emoji 1f9d1-200d-1f33e 40x40 mirror"));
}

TEST_F(PictureRendererTest, svgPlaceholdersTakeTheRowsValues)
{
    const QImage image = render("a.png svg frame.svg 8x4 fill=theme", 2);
    ASSERT_FALSE(image.isNull()) << error;
    // 8x4 at scale 2 is 16x8, and (8, 4) is its middle.
    EXPECT_EQ(QSize(16, 8), image.size());
    EXPECT_EQ(QColor("#2888e2").rgba(), image.pixel(8, 4));
}

TEST_F(PictureRendererTest, animationFramesTakeTheirNumberAndPlayAsALoopingGif)
{
    // The number completes the link "#f{frame}", so frame 0 shows the left square and frame 1 the
    // right one.
    ovtest::writeFile(svgDir.file("dots.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                      " width=\"8\" height=\"4\"><defs>"
                      "<rect id=\"f0\" width=\"4\" height=\"4\" fill=\"{on}\"/>"
                      "<rect id=\"f1\" x=\"4\" width=\"4\" height=\"4\" fill=\"{on}\"/>"
                      "</defs><use xlink:href=\"#f{frame}\"/></svg>");
    // This SVG has no {frames} or {delay}; rendering works only because renderFrames() takes both
    // options out first.
    ASSERT_TRUE(
        readTable("colour theme #2888e2\na.gif svg dots.svg 8x4 frames=2 delay=120 on=theme\n", table))
        << table.error().toStdString();
    const PictureRow& row = table.rows()[0];
    // The row does not say "only1x"; the ".gif" ending alone turns the double size off.
    EXPECT_FALSE(row.doubleSize);
    PictureRenderer renderer(table, QString::fromStdString(svgDir.path()));
    const QVector<QImage> frames = renderer.renderFrames(row);
    ASSERT_EQ(2, frames.size()) << renderer.error().toStdString();
    EXPECT_EQ(QColor("#2888e2").rgba(), frames[0].pixel(1, 1));
    EXPECT_EQ(0, qAlpha(frames[0].pixel(6, 1)));
    EXPECT_EQ(QColor("#2888e2").rgba(), frames[1].pixel(6, 1));

    // Not const, because QBuffer takes a pointer to the array, which must outlive the buffer and
    // the reader.
    QByteArray gif = GifWriter::write(frames, 120);
    QBuffer buffer(&gif);
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(2, reader.imageCount());
    EXPECT_EQ(-1, reader.loopCount()); // for ever
    const QImage first = reader.read().convertToFormat(QImage::Format_ARGB32);
    // GIF counts delays in hundredths of a second, so 120 ms is kept exactly, as 12.
    EXPECT_EQ(120, reader.nextImageDelay());
    const QImage second = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(QSize(8, 4), second.size()) << reader.errorString().toStdString();
    EXPECT_EQ(QColor("#2888e2").rgb(), first.pixel(1, 1));
    EXPECT_EQ(0, qAlpha(first.pixel(6, 1)));
    EXPECT_EQ(QColor("#2888e2").rgb(), second.pixel(6, 1));
    // The first frame's square must be gone here; if frames were merely painted over each other,
    // it would still show on the left.
    EXPECT_EQ(0, qAlpha(second.pixel(1, 1)));
}

TEST(GifWriterTest, refusesFramesOfDifferentSizesAndNoFrames)
{
    EXPECT_TRUE(GifWriter::write({}, 100).isEmpty());
    // The heights agree, so a difference in width alone must be enough for refusal.
    EXPECT_TRUE(
        GifWriter::write({QImage(2, 2, QImage::Format_ARGB32), QImage(3, 2, QImage::Format_ARGB32)}, 100)
            .isEmpty());
}

// Here the error is only the start of the message, since the one for a missing file goes on with
// the path of the temporary folder.
struct BadRowCase {
    const char* name;
    const char* row;
    const char* error;
};

// Adds just the parameter interface; TestWithParam would bring in a second ::testing::Test base
// beside the fixture's.
class PictureRendererErrorTest : public PictureRendererTest,
                                 public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(PictureRendererErrorTest, refusesWithTheReason)
{
    EXPECT_TRUE(render(GetParam().row).isNull());
    EXPECT_EQ(0u, error.rfind(GetParam().error, 0)) << error; // starts with it
}

// "letterIsNoEmoji" passes the parsing, as 41 is the code of "A", and is refused by the glyph
// check. In "valueWithoutPlaceholder" options are taken in key order, so "fill" is replaced before
// "line" fails.
INSTANTIATE_TEST_SUITE_P(
    PictureRendererTest, PictureRendererErrorTest,
    ::testing::Values(
        BadRowCase{"unknownGlyph", "a.png icon no_such_glyph theme 16x16",
                   "\"no_such_glyph\" is no glyph of Material Icons"},
        BadRowCase{"unknownIconOption", "a.png icon stop theme 16x16 size=3", "unknown option size"},
        BadRowCase{"unknownBackground", "a.png icon stop theme 16x16 bg=sky", "unknown colour: sky"},
        BadRowCase{"letterIsNoEmoji", "a.png emoji 41 24x24", "41 is no single glyph of Noto Color Emoji"},
        BadRowCase{"badCodePoints", "a.png emoji 1f642-zz 24x24", "bad code points: 1f642-zz"},
        BadRowCase{"missingSvg", "a.png svg none.svg 8x4", "cannot read "},
        BadRowCase{"placeholderWithoutValue", "a.png svg frame.svg 8x4", "frame.svg: no value for {fill}"},
        BadRowCase{"valueWithoutPlaceholder", "a.png svg frame.svg 8x4 fill=theme line=theme",
                   "frame.svg has no placeholder {line}"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace picture_renderer_test
