#pragma once

#include "client/app/CoreMetaTypes.h"
#include "core/client/OrvanClient.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The GUI's one core client and the only road from the core to the GUI: every
// event becomes one Qt signal (two for type 24) with copies of its payload, on
// the thread that raised it; receivers connect queued, so their slots
// (slotEvent_<signal>) run on the GUI thread. It also forwards the login
// windows' calls to the core, converting texts to and from UTF-8.
class QtOrvanClient : public QObject, public OrvanClient {
    Q_OBJECT
public:
    // Created on the first call (from any thread, once), never destroyed.
    static QtOrvanClient* instance();
    ~QtOrvanClient() override;

    // Copies the event into its signal and frees it; any thread.
    void NotifyEvent(OrvanEvent* event) override;

    // The translated name of an Orvan::ERROR_CODE.
    static QString errorText(int code);

    void setAccount(const QString& account);
    // A number for a sign-up or a code sign-in: no folder until it signs in or up.
    void selectAccount(const QString& account);
    QString account() const;
    QStringList accounts() const;
    QString accountPhoto(const QString& account) const;
    void setLoginOption(int options); // bit 0 remember the password, bit 1 log in automatically
    int checkAccountMobile(int& exists);
    int checkMobile(const QString& mobile, int& exists);
    int applyDynamicAccess();
    int applyDynamicAccessFor(const QString& mobile);
    void signup(const QString& validCode); // result: signUp
    int resetPassword(const QString& password);
    int updateMyUserInfo(const QString& name);
    int changeMobile(const QString& mobile, const QString& validCode);
    void loginByPassword(const QString& password); // result: login
    int loginByValidCode(const QString& validCode);
    void logout();

signals:
    void signUp(int errCode);
    void login(int errCode);
    void offline(Orvan::OFFLINE type);
    void online();
    void setSignature(int errCode);
    void setMyPhoto(int errCode);
    void userInfoUpdate(Orvan::UserInfo userinfo, int errCode);
    void userPhotoUpdate(uint uid, int errCode);
    void userNameChanged(uint uid, std::string name);
    void userStatus(uint uid, bool available, bool phoneavaiable);
    void friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo friendinfo, bool only_signature);
    void friendAddResult(uint uid, int errCode);
    void friendRemoveResult(uint uid, int errCode);
    void friendInvite(Orvan::FriendInvite friendinvite);
    void friendInviteDel(std::vector<uint> uids);
    void orgChanged(Orvan::DATA_CHANGE_TYPE type, uint root_grpid, std::string grpname);
    void orgInvite(Orvan::OrgInvite orginvite);
    void roomCreate(int errCode, std::string room_id, std::string requestId);
    void roomNameChanged(std::string room_id, std::string room_name, uint uid);
    void roomMemberChanged(Orvan::DATA_CHANGE_TYPE type, std::string room_id, std::vector<uint> uids,
                           uint uid, Orvan::ERROR_CODE err);
    void roomActive(std::string room_id, int active);
    void roomAlert(std::string room_id, int alert, int popup_details);
    void msgRecvedLatest(Orvan::RoomMsg msg);
    void msgRecvedLatest_GrpRd(Orvan::RoomMsg msg, std::map<std::string, std::map<uint, bool>> msgid2uid2rd);
    // After the two above for a message that could not be stored (the disk is
    // full): shown, but not kept; the server offers it again at a later sign-in.
    void msgNotStored(Orvan::RoomMsg msg);
    void msgRecvedUnreadCount(std::string room_id);
    void msgSendResult(std::string room_id, std::string msg_id, bool bIsShowGrpRd, Orvan::ERROR_CODE errCode);
    void msgSentLastRead(std::string room_id, std::string msg_id);
    void msgSentGrpRead(std::string room_id, std::map<std::string, std::map<uint, bool>> msgid2uid2rd);
    void msgOfflineCount(std::string room_id, int count);
    void msgCallback(std::string room_id, std::string msg_id, uint uid);
    void imagesUploadReport(std::string room_id, std::string msg_id, int count, int index);
    void msgRemoved(std::string room_id, std::string msg_id);
    void fileMsg(Orvan::RoomMsg msg);
    void fileStatusReport(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext);
    void p2pFtSend(std::string room_id, Orvan::P2PFtSendInfo file);
    void p2pFtRecv(std::string room_id, Orvan::P2PFtRecvInfo file);
    void topicChanged(std::string body);
    void remindMsg(std::string roomid);
    void LiteWorkSendHasImge(int err, double progress, LWCORE::LW_ARTICLE_DATA data);
    void LiteWorkReplyImgUp(int err, std::string strorgimgpth, std::string strimgurl,
                            std::string strimgcachepth);
    void LiteWorkDownloadImgeOk(int64_t llworkid, std::string strimgfilepathname);
    void LiteWorkDownloadFirstImgeOk(int64_t llworkid, std::string strimgfilepathname);
    void LiteWorkReplyDownloadImgeOk(std::string strimgfilepathname, std::string strimgurl);
    void LiteWorkPostResult(std::string mywkid, int64_t wkid, int iSendResult);
    void LiteWorkPullResult(std::vector<int64_t>, std::vector<int64_t>, std::vector<int64_t>,
                            std::vector<int64_t>);
    void LiteWorkCloseResult(int64_t);
    void LwPullReplyResult(std::string, int64_t, int, std::vector<int64_t>, std::vector<int64_t>,
                           Orvan::ERROR_CODE);
    void LwReadSyncResult(int lwtype, int64_t wkid, int64_t reid);
    void LwPostReadResult(int64_t wkid, int64_t reid);
    void LwWorkReadMemberResult(int64_t wkid, std::vector<uint> vuid);
    void LwPullLogTplResult();

private:
    explicit QtOrvanClient(const OSUserPathsApi& paths);
};
