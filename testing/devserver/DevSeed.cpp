// The development stack's data: sign-in accounts, one organisation, friends,
// group rooms and a little history. Edit here; nothing else holds seed data.
#include "testing/devserver/DevSeed.h"

#include "testing/HostileTexts.h"

#include <deque>
#include <string>

namespace devserver {

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what makes this one visible to others.
const char kDomain[] = "im.orvan.net";

namespace {

// Shared by the first four people and by the first hostile user, whose entries point at it; the
// others hold a null pointer instead.
const char kPassword[] = "orvan123";

// Builds the ordinary seed. The lists refer to one another by number and by node: a person's grpid
// is a department, friends, members and senders are uids from people, and a group message names a
// room's node. Changing one of these means changing it wherever it is used.
Seed MakeSeed()
{
    Seed seed;
    // orgid and orgName have no default values in Seed, so they are indeterminate until these
    // assignments.
    seed.orgid = 100;
    seed.orgName = "星河科技有限公司";
    seed.orgAdmins = {10005, 10001};
    // The root group stays first, because MakeHostileSeed renames departments.front(). Parents
    // stand before their children: 1021 has parent 1002, which comes earlier in the list and
    // itself hangs under 1000.
    seed.departments = {
        {1000, 0, "星河科技有限公司"}, {1001, 1000, "总经办"},     {1002, 1000, "研发中心"},
        {1021, 1002, "平台组"},        {1022, 1002, "客户端组"},   {1023, 1002, "测试组"},
        {1003, 1000, "产品部"},        {1004, 1000, "市场部"},     {1005, 1000, "销售部"},
        {1006, 1000, "财务部"},        {1007, 1000, "人力行政部"},
    };
    // Accounts first: these four sign in with the password above.
    seed.people = {
        {10001, "张伟", "zhangwei", 2, "13800000001", 1002, "技术总监", kPassword, "专注技术，追求卓越"},
        {10002, "李娜", "lina", 1, "13800000002", 1003, "产品经理", kPassword, "用户体验至上"},
        {10003, "王磊", "wanglei", 2, "13800000003", 1022, "高级软件工程师", kPassword, "代码改变世界"},
        {10004, "刘洋", "liuyang", 2, "13800000004", 1004, "市场专员", kPassword, "每天进步一点点"},
        {10005, "陈静", "chenjing", 1, "13912340005", 1001, "总经理", nullptr, ""},
        {10006, "杨帆", "yangfan", 2, "13912340006", 1001, "总经理助理", nullptr, ""},
        {10007, "赵敏", "zhaomin", 1, "13912340007", 1021, "架构师", nullptr, "简单即是美"},
        {10008, "黄勇", "huangyong", 2, "13912340008", 1021, "后端工程师", nullptr, ""},
        {10009, "周杰", "zhoujie", 2, "13912340009", 1021, "后端工程师", nullptr, ""},
        {10010, "吴婷", "wuting", 1, "13912340010", 1022, "前端工程师", nullptr, ""},
        {10011, "徐明", "xuming", 2, "13912340011", 1022, "客户端工程师", nullptr, ""},
        {10012, "孙丽", "sunli", 1, "13912340012", 1023, "测试主管", nullptr, ""},
        {10013, "马超", "machao", 2, "13912340013", 1023, "测试工程师", nullptr, ""},
        {10014, "朱琳", "zhulin", 1, "13912340014", 1023, "测试工程师", nullptr, ""},
        {10015, "胡斌", "hubin", 2, "13912340015", 1003, "产品总监", nullptr, ""},
        {10016, "郭佳", "guojia", 1, "13912340016", 1003, "交互设计师", nullptr, ""},
        {10017, "何雪", "hexue", 1, "13912340017", 1003, "UI设计师", nullptr, ""},
        {10018, "高翔", "gaoxiang", 2, "13912340018", 1004, "市场总监", nullptr, ""},
        {10019, "林晓", "linxiao", 1, "13912340019", 1004, "品牌经理", nullptr, ""},
        {10020, "罗鹏", "luopeng", 2, "13912340020", 1004, "新媒体运营", nullptr, ""},
        {10021, "梁宇", "liangyu", 2, "13912340021", 1005, "销售总监", nullptr, ""},
        {10022, "宋佳", "songjia", 1, "13912340022", 1005, "大客户经理", nullptr, ""},
        {10023, "郑浩", "zhenghao", 2, "13912340023", 1005, "销售代表", nullptr, ""},
        {10024, "谢芳", "xiefang", 1, "13912340024", 1005, "销售代表", nullptr, ""},
        {10025, "韩冰", "hanbing", 2, "13912340025", 1005, "售前工程师", nullptr, ""},
        {10026, "唐亮", "tangliang", 2, "13912340026", 1006, "财务经理", nullptr, ""},
        {10027, "冯琪", "fengqi", 1, "13912340027", 1006, "会计", nullptr, ""},
        {10028, "于洁", "yujie", 1, "13912340028", 1006, "出纳", nullptr, ""},
        {10029, "董强", "dongqiang", 2, "13912340029", 1007, "人事经理", nullptr, ""},
        {10030, "萧然", "xiaoran", 1, "13912340030", 1007, "招聘专员", nullptr, ""},
        {10031, "程雅", "chengya", 1, "13912340031", 1007, "行政专员", nullptr, ""},
        {10032, "曹阳", "caoyang", 2, "13912340032", 1002, "研发经理", nullptr, ""},
        {10033, "袁媛", "yuanyuan", 1, "13912340033", 1022, "客户端工程师", nullptr, ""},
        {10034, "邓凯", "dengkai", 2, "13912340034", 1021, "运维工程师", nullptr, ""},
        {10035, "许诺", "xunuo", 1, "13912340035", 1023, "自动化测试工程师", nullptr, ""},
        {10036, "傅磊", "fulei", 2, "13912340036", 1003, "产品经理", nullptr, ""},
    };
    // A friendship is listed once, as one pair; Populate passes each pair to befriend a single
    // time.
    seed.friends = {
        {10001, 10002}, {10001, 10003}, {10001, 10004}, {10002, 10003},
        {10002, 10004}, {10001, 10005}, {10001, 10007}, {10003, 10010},
    };
    // The creator is repeated in the member list, and whoever writes to a room in the history
    // below is one of its members.
    seed.rooms = {
        {"xiangmu", "项目讨论组", 10001, {10001, 10002, 10003, 10007, 10012, 10016}},
        {"wucan", "午餐小分队", 10004, {10004, 10001, 10002, 10003, 10010, 10019, 10027}},
    };
    // Oldest first, from 240 minutes ago to 25. A group message has toUid 0 and a room; a chat has
    // the receiver's uid and a null room.
    seed.history = {
        {10001, 0, "xiangmu", 240, "大家好，这周五之前完成第一版联调。"},
        {10003, 0, "xiangmu", 236, "收到，客户端这边今天就能提测。"},
        {10012, 0, "xiangmu", 230, "测试环境已经准备好了。"},
        {10001, 10002, nullptr, 180, "李娜，下午三点的需求评审会别忘了。"},
        {10002, 10001, nullptr, 176, "好的，我把原型图也准备一下。"},
        {10003, 10001, nullptr, 120, "张总，接口文档已经更新到最新版本了，您有空看一下。"},
        {10001, 10003, nullptr, 118, "收到，我晚点看。"},
        {10004, 10002, nullptr, 90, "李娜姐，市场活动的宣传页需要产品这边确认一下文案。"},
        {10002, 0, "xiangmu", 60, "需求变更我整理到文档里了，大家看一下。"},
        {10004, 0, "wucan", 30, "今天中午吃什么？楼下新开了一家面馆。"},
        {10010, 0, "wucan", 28, "可以啊，十二点楼下见。"},
        {10002, 0, "wucan", 25, "算我一个！"},
    };
    // The ages are in minutes, so 2880 is two days and 1440 is one day. The ids stay below 9061,
    // where the hostile works begin.
    seed.works = {
        {9001, 0, 10001, 2880, "客户端代码规范", "命名、注释与提交信息的约定。",
         "<p>命名、注释与提交信息的约定。</p><p>提交前先跑完全部测试。</p>"},
        {9002, 0, 10002, 1440, "需求评审流程", "评审前一天发出文档，会上只讨论问题。",
         "<p>评审前一天发出文档，会上只讨论问题。</p>"},
        {9003, 1, 10001, 600, "完成第一版联调", "周五之前客户端与服务端联调通过。",
         "<p>周五之前客户端与服务端联调通过。</p>"},
        {9004, 1, 10002, 300, "整理需求变更", "把本周的变更整理进需求文档。", "<p>把本周的变更整理进需求文档。</p>"},
        {9005, 2, 10003, 200, "日报", "完成登录模块的联调；修复两个崩溃。",
         "<p>今日完成：完成登录模块的联调；修复两个崩溃。</p><p>明日计划：工作台列表。</p>"},
        {9006, 2, 10004, 100, "日报", "准备市场活动的宣传页。", "<p>今日完成：准备市场活动的宣传页。</p>"},
    };
    seed.logTemplates = {
        {"日报", "note.png", 1, {{"今日完成", 5}, {"明日计划", 5}, {"需要协调", 3}}},
        {"周报", "week.png", 1, {{"本周完成", 8}, {"下周计划", 8}}},
    };
    return seed;
}

// Texts of the hostile seed live as long as the seed.
const char* kept(std::string text)
{
    // The seed's fields are plain pointers that own nothing, so built strings need a home. A deque
    // does not move its elements on push_back, and pointers handed out earlier stay valid; a
    // growing vector would move short strings along with their characters.
    static std::deque<std::string> texts;
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

// Extends a fresh copy of the ordinary seed, so DevSeed() is not affected. Each hostile text
// brings a department, a person, a friendship, a room, two messages and a work, with numbers
// derived from one running uid.
Seed MakeHostileSeed()
{
    Seed seed = MakeSeed();
    seed.orgName = kept(std::string(ovtest::kHostileTexts[0].text) + seed.orgName);
    // Keeps the root group's name equal to the organisation's, as in the ordinary seed.
    seed.departments.front().name = seed.orgName;
    // The first may publish bulletins to everyone.
    seed.orgAdmins.push_back(10061);
    // Starts above the last ordinary person, 10036, so no uid is used twice.
    uint32_t uid = 10061;
    // The ordinary history ends 25 minutes ago and these messages continue it in order: the first
    // text is sent 20 and 19 minutes ago, the second 18 and 17. Ten texts fit before the age
    // reaches 0.
    int minutes = 20;
    for (const ovtest::HostileText& hostile : ovtest::kHostileTexts) {
        // Counts from 1: uid 10061 gives n = 1, group 1061, node "hostile1" and a mobile number
        // ending in 61. Two digits at the end keep the number at eleven digits.
        const int n = static_cast<int>(uid - 10060);
        const char* text = hostile.text;
        const uint32_t group = 1000 + uid - 10000;
        const char* node = kept("hostile" + std::to_string(n));
        seed.departments.push_back({group, 1000, text});
        seed.people.push_back({uid, text, kept("hostile" + std::to_string(n)), 2,
                               kept("138000000" + std::to_string(uid - 10000)), group, text,
                               uid == 10061 ? kPassword : nullptr, text});
        seed.friends.emplace_back(10001, uid);
        seed.rooms.push_back({node, text, uid, {uid, 10001, 10002, 10003}});
        seed.history.push_back({uid, 10001, nullptr, minutes, text});
        seed.history.push_back({uid, 0, node, minutes - 1, text});
        // The kinds take turns: n = 1 is a task, n = 2 a daily log, n = 3 an article. The ids run
        // from 9061, and 9070 is taken by the long work below, which leaves nine for the texts.
        seed.works.push_back(
            {9060 + n, n % 3, uid, minutes, text, text, kept("<p>" + std::string(text) + "</p>")});
        ++uid;
        minutes -= 2;
    }
    std::string tags;
    // The ids repeat from 0 to 99, so 10,000 tags share a hundred different ids.
    for (int i = 0; i < 10000; ++i)
        tags += "<img id=" + std::to_string(i % 100) + ">";
    seed.works.push_back(
        {9070, 0, 10061, 5, "很长的正文", "一万个没有结尾的图片标记", kept("<p>" + tags + "</p>")});
    return seed;
}

} // namespace

const Seed& DevSeed()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The language makes this first call safe to race between threads.
    static const Seed seed = MakeSeed();
    return seed;
}

const Seed& HostileSeed()
{
    // The strings in kept are created while this seed is being built, so they are destroyed after
    // it.
    static const Seed seed = MakeHostileSeed();
    return seed;
}

} // namespace devserver
