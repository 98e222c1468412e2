// The work editors' body: pictures from files fit 300 x 300, Enter and the
// at sign are plain input once the editors switch the chat keys off.
#include "client/litework/editors/LwTextEdit.h"

#include "testing/TempDir.h"

#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_text_edit_test {

namespace {

// One picture size and the size expected in the document. The name serves as file name and as test
// suffix, so it may hold only letters, digits and underscores.
struct PictureCase {
    const char* name;
    QSize picture;
    QSize inserted;
};

class LwTextEditPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LwTextEditPictureTest, insertsThePictureFittingThreeHundredPixels)
{
    const PictureCase& c = GetParam();
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file(std::string(c.name) + ".png"));
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path, "PNG"));

    LwTextEdit edit;
    edit.insertImage(path);
    // The picture is looked up under the path it was inserted from; a different key would give an
    // empty image and fail the size check.
    const QImage inserted = edit.document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
    EXPECT_EQ(inserted.size(), c.inserted);
    EXPECT_TRUE(edit.toHtml().contains(path));
}

// The longer side decides the scale: 1000 x 500 shrinks by 0.3 to 300 x 150, and 400 x 1200 by
// 0.25 to 100 x 300. Smaller pictures are not enlarged. For 3000 x 2 the height would come to 0.2,
// and it must stay at least 1 or the picture would vanish.
INSTANTIATE_TEST_SUITE_P(Pictures, LwTextEditPictureTest,
                         ::testing::Values(PictureCase{"wide", {1000, 500}, {300, 150}},
                                           PictureCase{"tall", {400, 1200}, {100, 300}},
                                           PictureCase{"small", {200, 100}, {200, 100}},
                                           PictureCase{"exact", {300, 300}, {300, 300}},
                                           PictureCase{"thinLine", {3000, 2}, {300, 1}}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

TEST(LwTextEditTest, withoutChatKeysEnterBreaksTheLineAndTheAtSignIsText)
{
    LwTextEdit edit;
    // Set before any key is sent; the counters below would show a key still treated as a chat
    // command.
    edit.handleSendKeys = false;
    int sends = 0;
    int mentions = 0;
    QObject::connect(&edit, &ChatTextEdit::sendMessage, [&sends] { ++sends; });
    QObject::connect(&edit, &ChatTextEdit::inputAtChat, [&mentions] { ++mentions; });
    QTest::keyClicks(&edit, "a");
    QTest::keyClick(&edit, Qt::Key_Return);
    // Key_Enter is the keypad's key and must act like Return, hence two line breaks in the
    // expected text.
    QTest::keyClick(&edit, Qt::Key_Enter);
    QTest::keyClicks(&edit, "@b");
    EXPECT_EQ(edit.toPlainText(), "a\n\n@b");
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(mentions, 0);
}

} // namespace

} // namespace lw_text_edit_test
