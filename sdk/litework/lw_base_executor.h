#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/manager/itask.h"

namespace ov {
namespace litework {

class ILWRequest;
class ILWResponse;

// One executed request's run on a pool thread: preparation, the HTTPS round
// trip, the action's cache step, delivery to the event handler. Created by
// execute(); the pool's reference is its last.
class LWBaseExecutor : public kqwf::SharedObjectT<ov::ITask> {
public:
    // A launched executor is in flight until it is gone, connection included,
    // so waiting for idle also waits for its release.
    ~LWBaseExecutor() override;
    // Launched for the account whose cache is open now.
    void count_in_flight();
    // Returns 0; the handler has been called when it returns.
    int run() override;
    virtual void hook() {}
    // Closes the connection of a round trip in progress (from any thread).
    virtual void close() = 0;
    virtual bool before_request() { return true; }
    // The action's cache step, told whether the round trip succeeded.
    virtual void after_request(bool ok) { (void)ok; }
    virtual void finish() { deliver(); }
    // on_response of the event handler set now, if any.
    virtual void deliver();

    virtual ILWRequest* request_base() const = 0;
    virtual ILWResponse* response_base() const = 0;

protected:
    // The envelope posted and the reply read into the response; true when
    // the response carries no error.
    virtual bool round_trip() = 0;
    // Clears the request's link to this executor when it still names it.
    void forget_link();

private:
    void unlink_request(); // under the module mutex
    // Under account_mutex(): the account launched for is still the open one.
    bool for_open_account() const;

    bool m_counted = false;
    uint64_t m_generation = 0;
};

} // namespace litework
} // namespace ov
