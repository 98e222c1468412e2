/*
 * Fills the directory, the organisation, the rooms and the message history with generated data.
 * AddLargeCompany writes the photo files first, as the people it builds carry their URLs, then
 * gives the directory and the organisation the same company so that their uids agree.
 * AddLargeHistory counts uids up from LargeSeed::kFirstUid instead of asking the company, and
 * hands over functions that make a message's sender and text from its index rather than a list of
 * messages.
 */
#include "testing/devserver/DevLargeSeed.h"

#include "testing/TempDir.h"
#include "testing/company/LargeCompany.h"
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevIm.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevRooms.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevStanza.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace devserver {

namespace {

// photo() writes no row padding, so the side has to stay a multiple of 4.
constexpr int kPhotoSide = 40;
constexpr int kPhotos = 64;
constexpr int kPhotoEvery = 10;
constexpr uint64_t kMessageStepMs = 30000;

void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 4854 (0x12F6) becomes F6 12 00 00, the little-endian order BMP needs.
void put32(std::string& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 40 x 40 picture of 24-bit BMP: a disc of a light colour on a darker one.
std::string photo(int index)
{
    // The largest sums are 60 + 159, 80 + 139 and 70 + 149, each 219, so a channel fits its byte.
    const unsigned char hue[3] = {static_cast<unsigned char>(60 + index * 37 % 160),
                                  static_cast<unsigned char>(80 + index * 53 % 140),
                                  static_cast<unsigned char>(70 + index * 71 % 150)};
    const int row = kPhotoSide * 3; // a multiple of 4
    std::string bmp = "BM";
    // File size, 54 + 120 * 40 = 4854: 14 bytes of file header, 40 of picture header, then the
    // pixels.
    put32(bmp, 54 + row * kPhotoSide);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, kPhotoSide);
    put32(bmp, kPhotoSide);
    put16(bmp, 1);
    put16(bmp, 24);
    for (int i = 0; i < 6; ++i)
        put32(bmp, i == 1 ? row * kPhotoSide : 0);
    const int centre = kPhotoSide / 2;
    for (int y = 0; y < kPhotoSide; ++y) {
        for (int x = 0; x < kPhotoSide; ++x) {
            const bool disc = (x - centre) * (x - centre) + (y - centre) * (y - centre) < 12 * 12;
            for (const unsigned char c : hue)
                bmp += static_cast<char>(disc ? 255 - (255 - c) / 3 : c / 2);
        }
    }
    return bmp;
}

// Work chat, put together from a few pieces so that searches find some.
std::string messageText(size_t i)
{
    static const char* const openings[] = {"大家好，",   "补充一下，", "收到，", "提醒一下，",
                                           "同步一下：", "请注意，",   "好的，", "辛苦了，"};
    static const char* const subjects[] = {"本周的需求评审", "客户端的新版本", "服务器的扩容方案", "季度预算",
                                           "测试环境",       "上线计划",       "周报模板",         "年会安排",
                                           "接口文档",       "性能优化"};
    static const char* const endings[] = {"已经更新到文档里了。", "明天上午十点讨论。", "请在周五前确认。",
                                          "有问题随时找我。",     "进度正常。",         "需要大家配合一下。"};
    // The multiplication scatters neighbouring indexes, yet an index gives the same text each
    // time. For i = 1, r is 2654435761, which picks opening 1, subject 9 and ending 3, counted
    // from 0.
    const uint64_t r = i * 2654435761u;
    return std::string(openings[r % 8]) + subjects[(r >> 8) % 10] + endings[(r >> 16) % 6] + "（" +
           std::to_string(i + 1) + "）";
}

struct HistoryRoom {
    const char* node;
    const char* name;
    int people; // members from the company, after the sign-in accounts
    int share;  // tenths of the messages
};

// The shares add up to 10, so the three rooms together take the whole message count.
const HistoryRoom kRooms[] = {
    {"quanyuan", "全员交流群", 2000, 6},
    {"jishu", "技术交流群", 300, 3},
    {"zhoubao", "项目周报群", 50, 1},
};

std::vector<uint32_t> signInAccounts()
{
    std::vector<uint32_t> uids;
    for (const SeedPerson& p : DevSeed().people)
        if (p.password)
            uids.push_back(p.uid);
    return uids;
}

} // namespace

void AddLargeCompany(const LargeSeed& seed, const std::string& photoFolder,
                     const std::function<std::string(const std::string&)>& photoUrl, DevDirectory& users,
                     DevOrg& org)
{
    if (seed.members <= 0)
        return;
    const ovtest::LargeCompany company(seed.members, DevSeed().departments.front().grpid,
                                       LargeSeed::kFirstGroup, LargeSeed::kFirstUid);
    std::vector<std::string> photos;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = Md5Hex("orvan-devserver-photo-" + std::to_string(i), false) + ".bmp";
        ovtest::writeFile(photoFolder + "/" + name, photo(i));
        photos.push_back(photoUrl(name));
    }
    std::vector<DevUser> people;
    people.reserve(static_cast<size_t>(company.size()));
    for (int i = 0; i < company.size(); ++i) {
        const ovtest::CompanyPerson p = company.person(i);
        DevUser user;
        user.uid = p.uid;
        user.mobile = p.mobile;
        user.name = p.name;
        user.sex = p.sex;
        // Person 0 gets photo 0, person 10 photo 1, and person 640 photo 0 again.
        if (i % kPhotoEvery == 0)
            user.avatar = photos[static_cast<size_t>(i / kPhotoEvery) % photos.size()];
        people.push_back(std::move(user));
    }
    users.addUsers(people);
    org.addCompany(company);
}

void AddLargeHistory(const LargeSeed& seed, DevRooms& rooms, DevIm& im)
{
    if (seed.messages <= 0)
        return;
    const std::vector<uint32_t> readers = signInAccounts();
    for (const HistoryRoom& r : kRooms) {
        DevRoom room;
        room.node = r.node;
        room.name = r.name;
        room.creator = readers.front();
        room.members = readers;
        // With a seed of 200 members the first two rooms take 200 each and the third 50; with
        // none, the rooms hold the sign-in accounts alone.
        const int people = std::min(r.people, std::max(seed.members, 0));
        for (int i = 0; i < people; ++i)
            room.members.push_back(LargeSeed::kFirstUid + static_cast<uint32_t>(i));
        room.createTime = std::to_string(NowMs());
        rooms.create(room);
        // Owned jointly with the sender function below, which may run after this pass of the loop
        // has ended.
        const auto members = std::make_shared<const std::vector<uint32_t>>(room.members);
        // Widened before multiplying, so a large count does not overflow an int. 25 messages split
        // into 15, 7 and 2; the remainder is dropped.
        const size_t count = static_cast<size_t>(seed.messages) * static_cast<size_t>(r.share) / 10;
        // 7919 is prime, so the senders run through the whole list before one repeats, unless its
        // length is a multiple of 7919. With 10 members the indexes go 0, 9, 8, 7.
        im.keepHistory(
            r.node, count, [members](size_t i) { return (*members)[(i * 7919) % members->size()]; },
            &messageText, readers, kMessageStepMs);
    }
}

} // namespace devserver
