#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovtest {

struct CompanyDepartment {
    uint32_t grpid = 0;
    uint32_t parent = 0;
    std::string name;
};

struct CompanyPerson {
    uint32_t uid = 0;
    uint32_t grpid = 0;
    std::string name;
    std::string mobile;
    std::string position;
    int sex = 1; // 1 female, 2 male, as on the wire
};

// A company of `members` people below an existing root group: about one
// division per forty departments, one department per fifty people, and one
// large department of its own under the root holding every fifth person (a
// service line); each person with a two- or three-character Chinese name
// (common surnames and given names, so pinyin searches find many), a mobile
// number and a position. The same arguments always give the same company.
class LargeCompany {
public:
    LargeCompany(int members, uint32_t rootGrpid, uint32_t firstGrpid, uint32_t firstUid);

    // Divisions first, then their departments; every parent comes before its children.
    const std::vector<CompanyDepartment>& departments() const { return m_departments; }
    int size() const { return m_members; }
    // Person i, 0 <= i < size(), made on each call.
    CompanyPerson person(int i) const;
    // The department that person i belongs to.
    uint32_t departmentOf(int i) const;
    // The large department under the root.
    uint32_t largeDepartment() const { return m_large; }

    static constexpr int kPeoplePerDepartment = 50;
    static constexpr int kDepartmentsPerDivision = 40;
    static constexpr int kLargeDepartmentEvery = 5;

private:
    int m_members;
    uint32_t m_firstUid;
    std::vector<CompanyDepartment> m_departments;
    std::vector<uint32_t> m_leaves; // the departments of fifty
    uint32_t m_large = 0;
};

} // namespace ovtest
