/*
 * Checks the conversion of user and organisation cards into message data and back. Each test
 * builds a card, converts it and compares the data, then converts the data back to see what
 * survives. The New functions return a plain pointer that the caller owns, hence the unique_ptr in
 * each test.
 */
#include "core/messaging/CardConverter.h"

#include "core/im/IMMsgRecords.h"

#include <gtest/gtest.h>

#include <memory>

namespace card_converter_test {

namespace {

// Has an account (uid 12) and member_state 1, the registered case; the invitation test changes
// just these two.
Orvan::OrgCard SampleOrgCard()
{
    Orvan::OrgCard card;
    card.uid = 12;
    card.mobile = "13900000012";
    card.name = "Li";
    card.sex = 1;
    card.signature = "sig";
    card.photourl = "http://f/p.png";
    card.email = "li@example.com";
    card.telephone = "010-1";
    card.position = "lead";
    card.member_state = 1;
    card.org_name = "Org";
    card.org_info = "info";
    card.custom_data = {{"Desk", "3F"}, {"Ext", "42"}};
    return card;
}

// Each field has its own value, so two swapped strings would be noticed. Sex and signature are
// compared in the message data only, not on the way back.
TEST(CardConverterTest, userCardFillsEveryCardField)
{
    Orvan::UserCard card;
    card.uid = 7;
    card.mobile = "139";
    card.name = "Wang";
    card.sex = 2;
    card.signature = "s";
    card.photourl = "u";
    std::unique_ptr<IMUserCardData> data(CardConverter::NewUserCardData(card));
    EXPECT_EQ(3, data->subType);
    EXPECT_EQ(7u, data->uid);
    EXPECT_EQ("Wang", data->userName);
    EXPECT_EQ("139", data->mobile);
    EXPECT_EQ(2, data->sex);
    EXPECT_EQ("s", data->signature);
    EXPECT_EQ("u", data->url);
    const Orvan::UserCard back = CardConverter::ToUserCard(*data);
    EXPECT_EQ(card.uid, back.uid);
    EXPECT_EQ(card.name, back.name);
    EXPECT_EQ(card.mobile, back.mobile);
    EXPECT_EQ(card.photourl, back.photourl);
}

// Some members change their name on the way, such as telephone, which is tel in the data, so both
// directions have to agree. The custom fields must return with names and values intact.
TEST(CardConverterTest, orgCardRoundTripsWithCustomFields)
{
    const Orvan::OrgCard card = SampleOrgCard();
    std::unique_ptr<IMOrgCardData> data(CardConverter::NewOrgCardData(card));
    EXPECT_EQ(4, data->subType);
    EXPECT_FALSE(data->isInvite);
    EXPECT_TRUE(data->isRegister);
    EXPECT_EQ("010-1", data->tel);
    const Orvan::OrgCard back = CardConverter::ToOrgCard(*data);
    EXPECT_EQ(card.telephone, back.telephone);
    EXPECT_EQ(card.position, back.position);
    EXPECT_EQ(card.email, back.email);
    EXPECT_EQ(card.org_name, back.org_name);
    EXPECT_EQ(card.org_info, back.org_info);
    EXPECT_EQ(1, back.member_state);
    EXPECT_EQ(card.custom_data, back.custom_data);
}

// Uid and member_state are both 0 here, so the test does not tell which of them sets which flag.
// The state must come back as 0.
TEST(CardConverterTest, invitedPersonWithoutAccountIsInvitedAndUnregistered)
{
    Orvan::OrgCard card = SampleOrgCard();
    card.uid = 0;
    card.member_state = 0;
    std::unique_ptr<IMOrgCardData> data(CardConverter::NewOrgCardData(card));
    EXPECT_TRUE(data->isInvite);
    EXPECT_FALSE(data->isRegister);
    EXPECT_EQ(0, CardConverter::ToOrgCard(*data).member_state);
}

} // namespace

} // namespace card_converter_test
