/*
 * Checks the script that answers dialogs in place of a user. take() receives a question's title
 * and text, then either fills in an answer and returns true or returns false so that the dialog
 * shows. Queued answers are used up in order, with or without arming; an armed script falls back
 * to its fixed answer and reports the question. Most tests use a script of their own, while the
 * last shares the process-wide one.
 */
#include "client/framework/MsgBoxAnswerer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace answer_script_test {

namespace {

TEST(AnswerScriptTest, unarmedScriptWithoutAnswersLetsTheDialogShow)
{
    AnswerScript<int> script;
    // The script holds no -1, so finding it afterwards shows that a refused take() leaves the
    // output alone.
    int answer = -1;
    EXPECT_FALSE(script.take("提示", "text", answer));
    EXPECT_EQ(-1, answer);
    EXPECT_TRUE(script.asked().isEmpty());
}

TEST(AnswerScriptTest, answersComeInOrderAndEveryQuestionIsRecorded)
{
    AnswerScript<int> script;
    script.setNextAnswer(1);
    script.setNextAnswer(2);
    int first = 0, second = 0;
    ASSERT_TRUE(script.take("提示", "您确定要退出吗？", first));
    ASSERT_TRUE(script.take("title", "text", second));
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    ASSERT_EQ(2, script.asked().size());
    EXPECT_EQ(QString("提示"), script.asked()[0].title);
    EXPECT_EQ(QString("您确定要退出吗？"), script.asked()[0].text);
    EXPECT_EQ(0, script.pendingAnswers());
}

TEST(AnswerScriptTest, whatHappensMeanwhileRunsWhenItsDialogAsks)
{
    AnswerScript<int> script;
    QStringList order;
    // Reading asked().last() here requires the question to be recorded before the callback runs,
    // and the expected order requires the callback to finish before take() returns.
    script.setNextAnswer(1, [&] { order << "meanwhile " + script.asked().last().text; });
    script.setNextAnswer(2);
    int answer = 0;
    ASSERT_TRUE(script.take("提示", "first", answer));
    order << QString("answered %1").arg(answer);
    ASSERT_TRUE(script.take("提示", "second", answer));
    EXPECT_EQ(2, answer);
    EXPECT_EQ(QStringList({"meanwhile first", "answered 1"}), order);
}

TEST(AnswerScriptTest, armedScriptAnswersAnUnexpectedDialogAndReportsIt)
{
    AnswerScript<int> script;
    QString reported;
    script.arm(0, [&](const AnswerScript<int>::Question& q) { reported = q.title; });
    int answer = -1;
    EXPECT_TRUE(script.take("unexpected", "text", answer));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(QString("unexpected"), reported);
}

TEST(AnswerScriptTest, suspendedScriptLetsTheDialogShowButStillGivesQueuedAnswers)
{
    AnswerScript<int> script;
    // The reporter fails the test if called, so neither the suspended question nor the queued
    // answer may reach it.
    script.arm(0, [](const AnswerScript<int>::Question& q) { ADD_FAILURE() << q.title.toStdString(); });
    script.suspend(true);
    int answer = -1;
    EXPECT_FALSE(script.take("shown", "text", answer));
    script.setNextAnswer(1);
    EXPECT_TRUE(script.take("queued", "text", answer));
    EXPECT_EQ(1, answer);
    script.suspend(false);
    // Arming again replaces the failing reporter, and a null one is accepted.
    script.arm(2, nullptr);
    EXPECT_TRUE(script.take("armed again", "text", answer));
    EXPECT_EQ(2, answer);
}

TEST(AnswerScriptTest, programWideMessageBoxAnswererIsArmedInTests)
{
    MsgBoxAnswerer& answerer = MsgBoxAnswerer::instance();
    // The instance outlives this test, so answers left by others are dropped first and its own
    // state is dropped at the end.
    answerer.clear();
    answerer.setNextAnswer(2);
    int answer = 0;
    EXPECT_TRUE(answerer.take("提示", "text", answer));
    EXPECT_EQ(2, answer);
    answerer.clear();
}

} // namespace

} // namespace answer_script_test
