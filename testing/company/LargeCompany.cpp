/*
 * Computes a made-up company from its size and first ids, without storing any people. The
 * constructor lays out the department tree once: divisions, then teams dealt out among them, then
 * the large department. Each person is worked out from the index alone on request, so the
 * arithmetic that assigns people to departments must stay in step with the counts the constructor
 * derives.
 */
#include "testing/company/LargeCompany.h"

#include <algorithm>

namespace ovtest {

namespace {

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
                                 "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
                                 "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋",
                                 "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                              "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华",
                              "玉", "萍", "红", "鹏", "飞", "斌", "浩", "凯", "宇", "婷", "雪", "琳",
                              "晶", "欣", "佳", "思", "嘉", "子", "文", "博", "俊", "天", "晓", "阳",
                              "海", "建", "国", "志", "春", "秋", "冬", "梅", "兰", "竹", "松", "波",
                              "宁", "安", "新", "东", "南", "北", "江", "山", "云", "龙"};
const char* const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "南京", "成都",
                               "武汉", "西安", "苏州", "天津", "重庆", "长沙", "郑州",
                               "青岛", "厦门", "合肥", "济南", "沈阳", "大连"};
const char* const kDivisions[] = {"研发中心", "销售中心", "市场中心", "客服中心", "运营中心", "供应链中心"};
const char* const kTeams[] = {"平台", "客户端", "测试", "运维", "大客户",
                              "渠道", "品牌",   "售后", "物流", "采购"};
const char* const kNumbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
const char* const kPositions[] = {"工程师", "高级工程师", "经理", "专员", "主管", "助理", "总监", "顾问"};

template <class T, size_t N> const char* pick(const T (&table)[N], uint64_t value)
{
    return table[value % N];
}

// A well-mixed number from i, so that neighbours get unrelated names.
uint64_t mix(uint64_t i)
{
    // Adding the constant first keeps i = 0 from staying 0 through the steps below. Unsigned
    // overflow wraps, which the mixing relies on.
    i += 0x9E3779B97F4A7C15ULL;
    i = (i ^ (i >> 30)) * 0xBF58476D1CE4E5B9ULL;
    i = (i ^ (i >> 27)) * 0x94D049BB133111EBULL;
    return i ^ (i >> 31);
}

std::string teamName(uint64_t index)
{
    // The team word changes fastest: index 13 gives 运维二组. From index 100 on, digits replace the
    // numerals, as in 平台11组.
    const uint64_t ordinal = index / (sizeof kTeams / sizeof kTeams[0]);
    std::string name = pick(kTeams, index);
    name += ordinal < 10 ? kNumbers[ordinal] : std::to_string(ordinal + 1).c_str();
    return name + "组";
}

} // namespace

LargeCompany::LargeCompany(int members, uint32_t rootGrpid, uint32_t firstGrpid, uint32_t firstUid)
    : m_members(std::max(members, 0)), m_firstUid(firstUid)
{
    // For 1000 members, 200 go to the large department and 800 to teams, giving 16 departments and
    // 1 division. The minimum of one department keeps the divisors below and in departmentOf above
    // zero for an empty company.
    const int inTeams = m_members - m_members / kLargeDepartmentEvery;
    const int departments = std::max(1, (inTeams + kPeoplePerDepartment - 1) / kPeoplePerDepartment);
    const int divisions = (departments + kDepartmentsPerDivision - 1) / kDepartmentsPerDivision;
    uint32_t next = firstGrpid;
    for (int d = 0; d < divisions; ++d) {
        const uint64_t cities = sizeof kCities / sizeof kCities[0];
        m_departments.push_back(
            {next++, rootGrpid,
             std::string(pick(kCities, d)) + pick(kDivisions, static_cast<uint64_t>(d) / cities)});
    }
    for (int t = 0; t < departments; ++t) {
        // Teams go to the divisions in turn: with 2 divisions, t = 5 lands in the second as its
        // third team, 测试一组.
        const uint32_t division = firstGrpid + static_cast<uint32_t>(t % divisions);
        m_departments.push_back({next, division, teamName(static_cast<uint64_t>(t / divisions))});
        m_leaves.push_back(next++);
    }
    m_large = next;
    m_departments.push_back({m_large, rootGrpid, "客户服务热线部"});
}

uint32_t LargeCompany::departmentOf(int i) const
{
    if (i % kLargeDepartmentEvery == kLargeDepartmentEvery - 1)
        return m_large;
    // Subtracting the earlier people of the large department numbers the rest without gaps: person
    // 62 gets seat 50 and opens the second team.
    const int inTeams = i - i / kLargeDepartmentEvery;
    return m_leaves[static_cast<size_t>(inTeams / kPeoplePerDepartment) % m_leaves.size()];
}

CompanyPerson LargeCompany::person(int i) const
{
    // Each attribute reads r at its own shift; sharing one would tie two attributes together.
    const uint64_t r = mix(static_cast<uint64_t>(i));
    CompanyPerson p;
    p.uid = m_firstUid + static_cast<uint32_t>(i);
    p.grpid = departmentOf(i);
    p.name = std::string(pick(kSurnames, r)) + pick(kGiven, r >> 8);
    if ((r >> 16) % 3 != 0)
        p.name += pick(kGiven, r >> 24);
    // Eleven digits, different for each person: i = 7 gives 15100000007.
    p.mobile = "15" + std::to_string(100000000 + static_cast<uint64_t>(i));
    p.position = pick(kPositions, r >> 32);
    p.sex = (r >> 40) % 2 ? 1 : 2;
    return p;
}

} // namespace ovtest
