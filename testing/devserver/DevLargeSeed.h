#pragma once

#include <functional>
#include <string>

namespace devserver {

class DevDirectory;
class DevIm;
class DevOrg;
class DevRooms;

// The large seed, off unless asked for: a company of `members` people in
// about one department per fifty below the seeded organisation's root group,
// every tenth person with a photo; and `messages` messages of history in
// three group rooms of the sign-in accounts, handed to each of them in
// batches as his client asks for older messages.
struct LargeSeed {
    int members = 0;
    int messages = 0;

    static constexpr unsigned kFirstUid = 100001;
    static constexpr unsigned kFirstGroup = 3000;
};

// People into the directory and the organisation; the photos are written into
// photoFolder, which the file server serves, and named by photoUrl(file name).
void AddLargeCompany(const LargeSeed& seed, const std::string& photoFolder,
                     const std::function<std::string(const std::string&)>& photoUrl, DevDirectory& users,
                     DevOrg& org);
// The rooms and their history.
void AddLargeHistory(const LargeSeed& seed, DevRooms& rooms, DevIm& im);

} // namespace devserver
