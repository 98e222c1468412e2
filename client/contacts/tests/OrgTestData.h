#pragma once

#include "client/app/QtOrvanClient.h"
#include "client/contacts/OrgModel.h"
#include "core/client/OrganizationMngr.h"
#include "testing/chat/OrgStore.h"
#include "testing/contacts/ContactsFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovtest {

// Organisations beside the development stack's one, stored as the structure
// sync stores them and announced with the event the sync raises:
//   2000 云帆咨询: restricted, administrator 陈静 (the user is a member only),
//        department 2001 咨询一部;
//   3000 远山科技: restricted, the user administers it, department 3001 研发部;
//   4000 千人集团: the user administers it; department 4001 千人部 (1000 members:
//        a group chat of them is 1001 with the user),
//        4002 九百部 (999), 4003 排序组 (members at locations 5 and 3, a joined, an
//        invited and an unregistered member), 4004 二人组 (李娜 only);
//   5000 五百集团: administrator 陈静; department 5001 百人部 (101 members), 5002
//        五十部 (50 members).
struct OrgTestData {
    static constexpr uint32_t kRestricted = 2000, kRestrictedDept = 2001;
    static constexpr uint32_t kRestrictedAdmin = 3000, kRestrictedAdminDept = 3001;
    static constexpr uint32_t kBig = 4000, kThousand = 4001, kNineHundred = 4002, kOrder = 4003, kPair = 4004;
    static constexpr uint32_t kOthers = 5000, kHundred = 5001, kFifty = 5002;

    static CMSData::member_t member(uint32_t orgid, uint32_t mid, uint32_t uid, const std::string& name,
                                    int location = 0)
    {
        CMSData::member_t m;
        m.mid = mid < 1000 ? orgid * 1000 + mid : mid; // ids are unique across organisations
        m.orgid = orgid;
        m.uid = uid;
        m.name = name;
        m.location = location;
        return m;
    }
    static CMSData::group_t group(uint32_t grpid, uint32_t pid, const std::string& name)
    {
        CMSData::group_t g;
        g.grpid = grpid;
        g.pid = pid;
        g.name = name;
        return g;
    }
    static void crowd(CMSData::group_t& g, uint32_t orgid, uint32_t firstUid, int count)
    {
        for (int i = 0; i < count; ++i)
            g.members.push_back(member(orgid, firstUid + i, firstUid + i, "成员" + std::to_string(i)));
    }
    static CMSData::org_t org(uint32_t orgid, uint32_t root, const std::string& name,
                              std::vector<uint32_t> admins, int limited)
    {
        CMSData::org_t o;
        o.orgid = orgid;
        o.grpid = root;
        o.name = name;
        o.admins = std::move(admins);
        o.limit_view_member = limited;
        o.group = group(root, 0, name);
        return o;
    }

    static std::vector<CMSData::org_t> orgs()
    {
        const uint32_t me = ContactsFixture::kMe, chen = ContactsFixture::kChenJing;
        std::vector<CMSData::org_t> all;
        CMSData::org_t a = org(200, kRestricted, "云帆咨询", {chen}, 1);
        a.group.members = {member(200, 1, chen, "陈静"), member(200, 2, me, "张伟"),
                           member(200, 3, ContactsFixture::kLiuYang, "刘洋")};
        a.group.children.push_back(group(kRestrictedDept, kRestricted, "咨询一部"));
        a.group.children.back().members = {member(200, 4, ContactsFixture::kLiNa, "李娜")};
        all.push_back(a);
        CMSData::org_t b = org(300, kRestrictedAdmin, "远山科技", {me}, 1);
        b.group.members = {member(300, 1, me, "张伟"), member(300, 2, chen, "陈静")};
        b.group.children.push_back(group(kRestrictedAdminDept, kRestrictedAdmin, "研发部"));
        b.group.children.back().members = {member(300, 3, ContactsFixture::kLiNa, "李娜"),
                                           member(300, 4, 10007, "")}; // 赵敏, nothing set
        all.push_back(b);
        CMSData::org_t c = org(400, kBig, "千人集团", {me}, 0);
        c.group.members = {member(400, 1, me, "张伟")};
        c.group.children = {group(kThousand, kBig, "千人部"), group(kNineHundred, kBig, "九百部"),
                            group(kOrder, kBig, "排序组"), group(kPair, kBig, "二人组")};
        crowd(c.group.children[0], 400, 20001, 1000);
        crowd(c.group.children[1], 400, 30001, 999);
        CMSData::group_t& order = c.group.children[2];
        order.members = {member(400, 5, ContactsFixture::kLiNa, "李娜", 5),
                         member(400, 6, ContactsFixture::kWangLei, "王磊", 3),
                         member(400, 7, ContactsFixture::kLiuYang, "郑刘洋")};
        order.members[0].email = "lina@example.com";
        order.members[1].email = "wang@example.com?bcc=spy@example.com";
        order.members[0].position = "产品经理";
        order.members[0].custom_data = CMSData::CustomListToJson({{"工号", "A-0042"},
                                                                  {"空字段", ""},
                                                                  {"一个很长很长很长很长的字段名称", "长名"},
                                                                  {"座位", "3楼"},
                                                                  {"爱好", "阅读"},
                                                                  {"第六项", "六"},
                                                                  {"第七项", "七"}});
        CMSData::invite_t invited;
        invited.inviteid = 400008;
        invited.touid = ContactsFixture::kYangFan;
        invited.name = "白杨帆";
        CMSData::invite_t unregistered;
        unregistered.inviteid = 400009;
        unregistered.name = "阿新";
        order.invited = {unregistered, invited};
        c.group.children[3].members = {member(400, 10, ContactsFixture::kLiNa, "李娜")};
        all.push_back(c);
        CMSData::org_t d = org(500, kOthers, "五百集团", {chen}, 0);
        d.group.members = {member(500, 1, me, "张伟"), member(500, 2, chen, "陈静")};
        d.group.children = {group(kHundred, kOthers, "百人部"), group(kFifty, kOthers, "五十部")};
        crowd(d.group.children[0], 500, 40001, 101);
        crowd(d.group.children[1], 500, 50001, 50);
        all.push_back(d);
        return all;
    }

    // Makes the model. Its own structure sync drops these organisations (the
    // server does not know them): they are stored first, so that the sync's
    // drops mark the end of its events. Then they are stored again and each
    // announced as added, as the sync does.
    // A model an earlier round of the process made (--gtest_repeat) goes
    // first: each round starts from a new one and its sync.
    static OrgModel* makeModel(const std::function<void()>& make = [] { OrgModel::instance(true); })
    {
        delete OrgModel::instance(false);
        QtOrvanClient* client = QtOrvanClient::instance();
        for (const CMSData::org_t& o : orgs())
            storeOrganisation(*client, o);
        QSignalSpy changes(client, &QtOrvanClient::orgChanged);
        make();
        auto removed = [&changes](uint32_t root) {
            for (const QList<QVariant>& args : changes)
                if (args.at(0).toInt() == Orvan::DATA_REMOVED && args.at(1).toUInt() == root)
                    return true;
            return false;
        };
        for (const CMSData::org_t& o : orgs())
            EXPECT_TRUE(waitUntil([&] { return removed(o.grpid); })) << "no sync dropped " << o.grpid;
        QCoreApplication::processEvents();
        for (const CMSData::org_t& o : orgs()) {
            storeOrganisation(*client, o);
            emit client->orgChanged(Orvan::DATA_ADDED, o.grpid, o.name);
        }
        OrgModel* model = OrgModel::instance(false);
        EXPECT_TRUE(
            waitUntil([model] { return model->isRootGroup(kOthers) && model->isRootGroup(kRestricted); }));
        return model;
    }
};

} // namespace ovtest
