#pragma once

#include "core/base/CoreExport.h"
#include "sdk/litework/ilw_event_handler.h"

#include <atomic>
#include <string>
#include <vector>

namespace ov::litework {
class ILWResponseReplyPull;
class ILWResponseWorkPull;
} // namespace ov::litework
class LwBusiness;
class OrvanEvent;

// The work-item core's receiver of the work module's results: turns each into
// outbox and cache bookkeeping and into the work-item events for the GUI. One
// per process; the work-item manager registers it at every login.
class ORVANCORE_API LwHandler : public ov::litework::ILWEventHandler {
public:
    // Made on first use.
    static LwHandler* Instance();
    // Deletes the handler; the next Instance makes a new one.
    static void Release();

    void SetBusiness(LwBusiness* business);

    void on_response(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response) override;
    void on_chat_event(int code, int64_t workid, int kind, const char* tunnelid, ov::litework::IChatTunnel* tunnel,
                       ov::litework::IChatServerMessage* message) override;

private:
    LwHandler() = default;
    ~LwHandler() override = default;

    void HandleLogTemplatesResult(ov::litework::ILWResponse* response);
    void HandleReplyResult(ov::litework::ILWResponse* response);
    void HandlePostResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response);
    void HandleReplyReadResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response);
    void HandleReadDetailResult(ov::litework::ILWResponse* response);

    // Work pulls (LwHandlerPulls.cpp): one event per pulled or changed work,
    // one for the removed and one for the hidden ones.
    void HandlePullResult(ov::litework::ILWResponse* response);
    void HandlePulledWorks(ov::litework::ILWResponseWorkPull* pull);
    void HandleChangedWorks(ov::litework::ILWResponseWorkPull* pull);
    void HandleRemovedWorks(ov::litework::ILWResponseWorkPull* pull);
    void HandleHiddenWorks(ov::litework::ILWResponseWorkPull* pull);
    // Only the task's close state changed.
    static bool IsTaskCloseChange(ov::litework::ILWResponseWorkPull* pull, int index);
    void PrepareWork(int64_t workid);
    // Reply pulls: the removed replies, then the pulled ones in ascending order.
    void HandleReplyPullResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response);
    void HandleRemovedReplies(int64_t workid, ov::litework::ILWResponseReplyPull* pull);
    void NotifyPulledReplies(int64_t workid, int pulltype, const std::string& reqid, std::vector<int64_t> ids);
    // Hands the event to the manager; without one it is freed.
    void Raise(OrvanEvent* event);

    std::atomic<LwBusiness*> m_business{nullptr};
};
