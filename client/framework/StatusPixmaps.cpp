/*
 * Keeps the numbered pictures in a map owned by the Skin and finds their resource paths in a fixed
 * table. getStatusPixmap is the usual way in: it looks in the map first and loads from the table's
 * path only on a miss. Skin::init calls reloadStatusPixmaps after mounting the packs, which
 * refreshes what was loaded before. The map has no lock, and callers hold references into it, so
 * its entries must stay in place.
 */
#include "client/framework/StatusPixmaps.h"

#include "client/framework/Skin.h"

namespace {

struct StatusPicture {
    // The key in the pixmap map. It must be unique in the table: the lookup by id stops at the
    // first entry, while loadStatusPixmaps would let the last one win.
    int id;
    const char* path;
};

// In loading order; 10 is not used.
const StatusPicture kStatusPictures[] = {
    {1, ":/Res/MainPanel/Session/unread.png"},
    {2, ":/Res/orgview/invitedFlag.png"},
    {3, ":/Res/FileTransfer/success.png"},
    {4, ":/images/MessageBox/warn16.png"},
    {5, ":/images/MessageBox/error16.png"},
    {6, ":/images/TreeCtrl/icon.png"},
    {7, ":/Res/FileTransfer/blue.png"},
    {8, ":/Res/FileTransfer/grey.png"},
    {50, ":/Res/FileTransfer/green.png"},
    {49, ":/Res/FileTransfer/yellow.png"},
    {51, ":/Res/FileTransfer/pink.png"},
    {9, ":/Res/FileTransfer/more.png"},
    {11, ":/Res/ChatFrame/card_bg.png"},
    {12, ":/Res/Audio/bg.png"},
    {13, ":/Res/ChatFrame/block_dot.png"},
    {14, ":/Res/ChatFrame/info_bg.png"},
    {15, ":/Res/Audio/play_icons.png"},
    {16, ":/Res/MsgRemind/invite_new.png"},
    {17, ":/Res/MsgRemind/newfriend.png"},
    {18, ":/Res/MsgRemind/neworg.png"},
    {19, ":/Res/ChatFrame/bubble_self.png"},
    {20, ":/Res/ChatFrame/bubble_other.png"},
    {21, ":/Res/Bulletin/bkgnd.png"},
    {46, ":/Res/Bulletin/attachment.png"},
    {22, ":/Res/Avatar/device_S.png"},
    {23, ":/Res/GroupInvite/membUnCheck.png"},
    {24, ":/Res/GroupInvite/membChecked.png"},
    {25, ":/Res/GroupInvite/delInviteMemb.png"},
    {26, ":/Res/MsgRelay/background.png"},
    {27, ":/Res/MsgRelay/rate.png"},
    {28, ":/Res/MsgNoDisturb/msgNoDisturb.png"},
    {29, ":/images/Button/btn_click.png"},
    {30, ":/images/Button/btn_hover.png"},
    {31, ":/images/Button/btn_normal.png"},
    {32, ":/images/Button/delMemb_normal.png"},
    {33, ":/images/Button/delMemb_hover.png"},
    {34, ":/Res/card/edit_normal.png"},
    {35, ":/Res/card/edit_hover.png"},
    {36, ":/Res/cardForChatWnd/card_Org.png"},
    {37, ":/Res/ChatFrame/scrnshot_normal.png"},
    {38, ":/Res/ChatFrame/scrnshot_hover.png"},
    {39, ":/Res/ChatFrame/scrnShotMenu_normal.png"},
    {40, ":/Res/ChatFrame/scrnShotMenu_hover.png"},
    {41, ":/images/Button/allbtn_hover.png"},
    {42, ":/images/BulletinEdit/fujian.png"},
    {43, ":/images/BulletinEdit/btnDel_normal.png"},
    {44, ":/images/BulletinEdit/btnDel_hover.png"},
    {45, ":/Res/Topic/huifubg.png"},
    {56, ":/Res/LiteWork/lwedit.png"},
    {57, ":/Res/LiteWork/praisenull.png"},
    {59, ":/Res/LiteWork/reply.png"},
    {58, ":/Res/LiteWork/scope.png"},
    {86, ":/Res/LiteWork/read.png"},
    {47, ":/Res/Topic/replacedpic.png"},
    {48, ":/Res/Topic/system_info.png"},
    {52, ":/Res/ChatFrame/sendfile.png"},
    {53, ":/Res/ChatFrame/sendfile_hover.png"},
    {54, ":/images/MsgMgr/ret_hover.png"},
    {55, ":/images/MsgMgr/ret_normal.png"},
    {60, ":/Res/LiteWork/imgloading.png"},
    {61, ":/Res/LiteWork/lab_common.png"},
    {62, ":/Res/LiteWork/lab_recent.png"},
    {63, ":/Res/LiteWork/sel_org.png"},
    {64, ":/Res/LiteWork/sel_grp.png"},
    {65, ":/Res/LiteWork/attach.png"},
    {66, ":/Res/FileTransfer/uping.png"},
    {67, ":/Res/LiteWork/reimgloading.png"},
    {68, ":/Res/LiteWork/unread.png"},
    {69, ":/Res/LiteWork/tabunread.png"},
    {70, ":/Res/LiteWork/tabread.png"},
    {71, ":/Res/LiteWork/delreply.png"},
    {72, ":/Res/LiteWork/unopen_task.png"},
    {73, ":/Res/LiteWork/unopen_daily.png"},
    {74, ":/Res/LiteWork/taskbegin.png"},
    {75, ":/Res/LiteWork/taskend.png"},
    {76, ":/Res/LiteWork/taskclose.png"},
    {77, ":/Res/LiteWork/taskdue.png"},
    {78, ":/Res/LiteWork/taskmember.png"},
    {79, ":/Res/LiteWork/tskbeginpt.png"},
    {80, ":/Res/LiteWork/tsknowpt.png"},
    {81, ":/Res/LiteWork/note.png"},
    {82, ":/Res/LiteWork/week.png"},
    {83, ":/Res/LiteWork/summary.png"},
    {84, ":/Res/LiteWork/plan.png"},
    {85, ":/Res/LiteWork/default.png"},
};

// Null for an id without an entry, such as 10. The ids do not stand in ascending order (50 follows
// 8), so the table can be neither indexed by id nor searched by halves.
const char* statusPicturePath(int id)
{
    for (const StatusPicture& picture : kStatusPictures) {
        if (picture.id == id)
            return picture.path;
    }
    return nullptr;
}

} // namespace

void loadStatusPixmaps(std::map<int, QPixmap>& pixmaps)
{
    // The index operator creates a missing entry as a null pixmap before loading into it; an entry
    // already there is loaded over in place.
    for (const StatusPicture& picture : kStatusPictures)
        pixmaps[picture.id].load(picture.path);
}

void reloadStatusPixmaps(std::map<int, QPixmap>& pixmaps)
{
    // The binding is a reference, so each picture is loaded into the map's own object and
    // references handed out by getStatusPixmap see the new one. The functions here insert ids of
    // the table only, so the path lookup succeeds for the entries they made.
    for (auto& [id, pixmap] : pixmaps)
        pixmap.load(statusPicturePath(id));
}

const QPixmap& getStatusPixmap(int id)
{
    // One shared null pixmap, so that an unknown id can be answered by reference without adding an
    // entry to the map.
    static const QPixmap none;
    // Creating the skin here does not mount the packs; Skin::init does that. A picture asked for
    // earlier may therefore come out null, and gets its second chance when init reloads the map.
    Skin* skin = Skin::instance(true);
    if (!skin)
        return none;
    std::map<int, QPixmap>& pixmaps = skin->statusPixmaps();
    auto found = pixmaps.find(id);
    if (found == pixmaps.end()) {
        const char* path = statusPicturePath(id);
        if (!path)
            return none;
        // A failed load is stored too, as a null pixmap, so later calls return it without trying
        // the file again. Insertions into a std::map do not move its other elements, which keeps
        // references returned earlier valid.
        found = pixmaps.emplace(id, QPixmap(path)).first;
    }
    return found->second;
}
