// Texts from outside shown as they stand on labels, in tool tips, on the
// labels of loaded forms and in the message box.
#include "client/framework/PlainText.h"
#include "client/framework/MsgBox.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "testing/HostileTexts.h"
#include "testing/gui/ShownText.h"
#include "testing/gui/Waits.h"

#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace plain_text_test {

namespace {

using ovtest::HostileText;

// Each TEST_P below runs once for every entry of kHostileTexts, and text() hands the test that
// entry decoded from UTF-8.
class PlainTextTest : public ::testing::TestWithParam<HostileText> {
protected:
    // Runs once before the first text, not once per text, so the skin is initialised before any
    // widget or form of this suite is built.
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    QString text() const { return QString::fromUtf8(GetParam().text); }
};

TEST_P(PlainTextTest, labelShowsTheTextAsItStands)
{
    QLabel label;
    setPlainText(&label, text());
    // Checked apart from the shown text: a new QLabel starts with Qt::AutoText, which guesses from
    // the content, so a text without markup would look right even if the format had never been
    // set.
    EXPECT_EQ(Qt::PlainText, label.textFormat());
    EXPECT_EQ(text(), ovtest::shownText(&label));
}

TEST_P(PlainTextTest, toolTipShowsTheTextAsItStands)
{
    QWidget widget;
    widget.resize(40, 20);
    widget.show();
    ASSERT_TRUE(ovtest::waitExposed(&widget));
    setPlainToolTip(&widget, text());
    EXPECT_EQ(text(), ovtest::shownToolTip(&widget));
    // The label Qt shows the tip in reads it the same way.
    QToolTip::showText(widget.mapToGlobal(QPoint(5, 5)), widget.toolTip(), &widget);
    QLabel* tip = nullptr;
    // QTipLabel is a private class of Qt, so the tip can only be found by its class name among the
    // top-level widgets; hidden ones are passed over.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = qobject_cast<QLabel*>(top);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(text(), ovtest::shownText(tip));
    QToolTip::hideText();
}

TEST_P(PlainTextTest, labelsOfLoadedFormsShowTheTextAsItStands)
{
    std::unique_ptr<QWidget> form(loadUiWidget(QStringLiteral(":/ui/messagebox.ui")));
    ASSERT_TRUE(form);
    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    // Without a label the loop below would check nothing and the test would pass.
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels) {
        // A plain setText() leaves the label's format alone, so the text can only come out
        // unchanged if the loaded form already had the right format.
        label->setText(text());
        EXPECT_EQ(text(), ovtest::shownText(label)) << label->objectName().toStdString();
    }
}

TEST_P(PlainTextTest, messageBoxShowsTitleAndTextAsTheyStand)
{
    MsgBox box(nullptr, text(), text(), 1);
    auto* label = box.findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(text(), ovtest::shownText(label));
    EXPECT_EQ(text(), box.windowTitle());
}

INSTANTIATE_TEST_SUITE_P(PlainTextTest, PlainTextTest, ::testing::ValuesIn(ovtest::kHostileTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlainTextRulesTest, aLabelThatAsksForRichTextKeepsIt)
{
    QWidget root;
    auto* automatic = new QLabel(&root);
    auto* rich = new QLabel(&root);
    rich->setTextFormat(Qt::RichText);
    // Only the label still at the default format is changed; the one set to Qt::RichText before
    // the call is left alone.
    makeLabelsPlain(&root);
    EXPECT_EQ(Qt::PlainText, automatic->textFormat());
    EXPECT_EQ(Qt::RichText, rich->textFormat());
}

TEST(PlainTextRulesTest, aToolTipWithoutMarkupStaysAsItIs)
{
    // "a < b" holds a markup character but no tag, and an empty tip must stay empty rather than
    // become an empty piece of markup.
    for (const QString& text : {QStringLiteral("王磊"), QStringLiteral("a < b"), QString()})
        EXPECT_EQ(text, plainToolTip(text));
}

} // namespace

} // namespace plain_text_test
