// The work service's replies under arbitrary bytes, through to the cache: the
// body is parsed as the round trip parses it (the reader's limits included),
// then each action's and pull's executor reads it into its response and runs
// its cache step on a cache database of its own, as after a round trip.

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_reply_delete.h"
#include "sdk/litework/actions/lw_reply_read.h"
#include "sdk/litework/actions/lw_reply_update.h"
#include "sdk/litework/actions/lw_work_delete.h"
#include "sdk/litework/actions/lw_work_hide.h"
#include "sdk/litework/actions/lw_work_like.h"
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/actions/lw_work_read_detail.h"
#include "sdk/litework/actions/lw_work_reply.h"
#include "sdk/litework/actions/lw_work_set_member.h"
#include "sdk/litework/actions/lw_work_update.h"
#include "sdk/litework/chat/lw_work_chat_online_count.h"
#include "sdk/litework/chat/lw_work_task2chat.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/pulls/lw_reply_pull_executor.h"
#include "sdk/litework/pulls/lw_work_log_templates_executor.h"
#include "sdk/litework/pulls/lw_work_pull_executor.h"
#include "sdk/litework/pulls/lw_work_user_logs_executor.h"

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace ov::litework;

namespace {

// The cache in a fresh file of this process, gone from the folder once open.
bool openCache()
{
    char path[] = "/tmp/orvan-fuzz-lw-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    ModuleImpl::instance()->open_db(path);
    unlink(path);
    // A cache step may start a request; its threads end before OpenSSL's own
    // exit handler, registered first, frees what their connections still hold.
    OPENSSL_init_ssl(0, nullptr);
    std::atexit([] { ModuleImpl::instance()->stop_threads(); });
    return true;
}

template <class Executor> void runCacheStep(const Json::Value& reply)
{
    kqwf::SharedPtr<typename Executor::Request> request(new typename Executor::Request());
    kqwf::SharedPtr<Executor> executor(new Executor(request.get()));
    executor->response()->unserialize_root(reply);
    static_cast<LWBaseExecutor&>(*executor).after_request(executor->response()->error_code() == 0);
}

template <class... Executors> void runAll(const Json::Value& reply)
{
    (runCacheStep<Executors>(reply), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool cache = openCache();
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value reply;
    if (!cache || !parse_json(text, text + size, reply))
        return 0;
    runAll<CLWReplyDeleteExecutor, CLWReplyReadExecutor, CLWReplyUpdateExecutor, CLWWorkDeleteExecutor,
           CLWWorkHideExecutor, CLWWorkLikeExecutor, CLWWorkPostExecutor, CLWWorkReadDetailExecutor,
           CLWWorkReplyExecutor, CLWWorkSetMemberExecutor, CLWWorkUpdateExecutor,
           CLWWorkChatOnlineCountExecutor, CLWWorkTask2ChatExecutor, CLWReplyPullExecutor,
           CLWWorkLogTemplatesExecutor, CLWWorkPullExecutor, CLWWorkUserLogsExecutor>(reply);
    return 0;
}
