// The card registry as the opening functions use it: one personal card per
// user, the cascade of new cards, the size of the last closed card for the
// next, and the avatar file of a card read by its content.
#include "client/dialogs/CardOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/app/User.h"
#include "client/dialogs/BaseCardWnd.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/PersonalCard.h"
#include "client/framework/Skin.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace card_openers_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 57601;
const uint32_t kFirst = kMe + 1;
const uint32_t kSecond = kMe + 2;

ovtest::ChatAccount account;

CardWndRegistry* personalCards()
{
    return CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
}

PersonalCard* cardOf(uint32_t uid)
{
    CardWndRegistry* registry = personalCards();
    return registry ? qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(uid))) : nullptr;
}

std::vector<PersonalCard*> openCards()
{
    std::vector<PersonalCard*> cards;
    for (QWidget* wnd : QApplication::topLevelWidgets()) {
        if (auto* card = qobject_cast<PersonalCard*>(wnd))
            cards.push_back(card);
    }
    return cards;
}

class CardOpenersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005706", kMe, "周明"));
        account.addUsers({{kFirst, "李娜"}, {kSecond, "王磊"}});
    }
    static void TearDownTestSuite()
    {
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        for (PersonalCard* card : openCards())
            delete card;
    }

    // Closes the card as its close button does and waits until it is gone.
    static void closeCard(uint32_t uid)
    {
        QPointer<PersonalCard> card = cardOf(uid);
        ASSERT_TRUE(card);
        card->close();
        ASSERT_TRUE(ovtest::waitFor([&card] { return card.isNull(); }, 5000));
    }
};

TEST_F(CardOpenersTest, theSameUserTwiceIsOneWindowBroughtBack)
{
    openPersonalCard(kFirst, 0, 0);
    PersonalCard* card = cardOf(kFirst);
    ASSERT_NE(card, nullptr);
    card->showMinimized();
    openPersonalCard(kFirst, 0, 0);
    EXPECT_EQ(cardOf(kFirst), card);
    EXPECT_EQ(openCards().size(), 1u);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->isMinimized());
}

TEST_F(CardOpenersTest, aSecondCardOpensTwentyRightAndThirtyFiveBelowTheFirstOrAtTheTopLeft)
{
    // No card was closed before in the process: the first opens at its own size.
    if (!ovtest::inFreshProcess())
        return;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first card's top at which its bottom edge lies 35 px above the
    // available area's bottom edge, and one pixel lower.
    for (const int below : {0, 1}) {
        openPersonalCard(kFirst, 0, 0);
        PersonalCard* first = cardOf(kFirst);
        ASSERT_NE(first, nullptr);
        const int fits = area.bottom() - 35 - first->height() + 1;
        ASSERT_GT(fits, 0);
        first->move(100, fits + below);
        openPersonalCardWithGroups(kSecond, {});
        PersonalCard* second = cardOf(kSecond);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->pos(), below ? QPoint(20, 35) : QPoint(120, fits + 35)) << below;
        TearDown();
    }
}

TEST_F(CardOpenersTest, theNextCardTakesTheSizeOfTheOnlyCardClosed)
{
    openPersonalCard(kFirst, 0, 0);
    PersonalCard* first = cardOf(kFirst);
    ASSERT_NE(first, nullptr);
    first->resize(first->size() + QSize(40, 30));
    const QSize closedSize = first->size();
    closeCard(kFirst);
    EXPECT_EQ(personalCards()->lastClosedSize(), closedSize);

    openPersonalCard(kSecond, 0, 0);
    PersonalCard* next = cardOf(kSecond);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->size(), closedSize);
}

TEST_F(CardOpenersTest, anAvatarIsReadByItsContentAndADamagedFileIsRemoved)
{
    ovtest::TempDir dir;
    QImage photo(48, 48, QImage::Format_ARGB32);
    photo.fill(QColor("#64b5f6"));
    const QString misnamed = QString::fromStdString(dir.file("photo.jpg"));
    ASSERT_TRUE(photo.save(misnamed, "PNG"));
    QFile whole(misnamed);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString truncated = QString::fromStdString(dir.file("cut.png"));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();

    BaseCardWnd card;
    card.setAvatarPath(truncated);
    EXPECT_TRUE(card.avatar().isNull());
    EXPECT_FALSE(QFile::exists(truncated));

    card.setAvatarPath(misnamed);
    ASSERT_FALSE(card.avatar().isNull());
    EXPECT_EQ(card.avatar().toImage().pixelColor(10, 10), QColor("#64b5f6"));
    EXPECT_TRUE(QFile::exists(misnamed));

    // A damaged download later leaves the avatar read before.
    cut.open(QIODevice::WriteOnly);
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    card.setAvatarPath(truncated);
    EXPECT_EQ(card.avatar().toImage().pixelColor(10, 10), QColor("#64b5f6"));
    EXPECT_FALSE(QFile::exists(truncated));
}

} // namespace

} // namespace card_openers_test
