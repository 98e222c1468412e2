/*
 * Moves the fields of personal and organisation cards across in both directions. The fields common
 * to the two kinds go through FillUserPart and ReadUserPart, and the organisation methods then
 * handle their own extra fields. The New methods return objects made with new and keep no pointer
 * to them, so ownership passes to the caller.
 */
#include "core/messaging/CardConverter.h"

#include "core/cms/CMSData.h"
#include "core/im/IMMsgRecords.h"

namespace {

void FillUserPart(IMUserCardData& data, uint32_t uid, const std::string& name, const std::string& mobile,
                  int32_t sex, const std::string& signature, const std::string& photourl)
{
    data.uid = uid;
    data.userName = name;
    data.mobile = mobile;
    data.sex = sex;
    data.signature = signature;
    data.url = photourl;
}

// A template because both record types are filled here, and it relies only on their sharing these
// field names.
template <typename Card> void ReadUserPart(const IMUserCardData& data, Card& card)
{
    card.uid = data.uid;
    card.name = data.userName;
    card.mobile = data.mobile;
    card.sex = data.sex;
    card.signature = data.signature;
    card.photourl = data.url;
}

} // namespace

IMUserCardData* CardConverter::NewUserCardData(const Orvan::UserCard& card)
{
    auto* data = new IMUserCardData();
    FillUserPart(*data, card.uid, card.name, card.mobile, card.sex, card.signature, card.photourl);
    return data;
}

IMOrgCardData* CardConverter::NewOrgCardData(const Orvan::OrgCard& card)
{
    auto* data = new IMOrgCardData();
    FillUserPart(*data, card.uid, card.name, card.mobile, card.sex, card.signature, card.photourl);
    data->tel = card.telephone;
    data->position = card.position;
    data->email = card.email;
    // Only zero counts as invited. A member_state of 2 gives false here, and ToOrgCard turns that
    // into 1, so a round trip keeps zero or non-zero, not the exact value.
    data->isInvite = card.member_state == 0;
    // Derived from the uid, so ToOrgCard has no need to read it back.
    data->isRegister = card.uid != 0;
    data->org_name = card.org_name;
    data->org_info = card.org_info;
    data->custom_data = CMSData::CustomListToJson(card.custom_data);
    return data;
}

Orvan::UserCard CardConverter::ToUserCard(const IMUserCardData& data)
{
    Orvan::UserCard card;
    ReadUserPart(data, card);
    return card;
}

Orvan::OrgCard CardConverter::ToOrgCard(const IMOrgCardData& data)
{
    Orvan::OrgCard card;
    ReadUserPart(data, card);
    card.email = data.email;
    card.telephone = data.tel;
    card.position = data.position;
    card.org_name = data.org_name;
    card.org_info = data.org_info;
    card.member_state = data.isInvite ? 0 : 1;
    // Reverses the JSON text made by CustomListToJson in NewOrgCardData, so the two calls must
    // agree on the format.
    card.custom_data = CMSData::ParseCustomList(data.custom_data);
    return card;
}
