// The work service's replies under arbitrary bytes, through to the cache: the
// body is parsed as the round trip parses it (the reader's limits included),
// then each action's and pull's executor reads it into its response and runs
// its cache step on a cache database of its own, as after a round trip (the
// chat's executor only reads it: its step opens a tunnel, not the cache).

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

// The cache in a fresh file of this process, removed at its end (a file
// removed while open takes no more writes).
char g_cachePath[] = "/tmp/orvan-fuzz-lw-XXXXXX";

bool openCache()
{
    const int fd = mkstemp(g_cachePath);
    if (fd < 0)
        return false;
    close(fd);
    ModuleImpl::instance()->open_db(g_cachePath);
    // A cache step may start a request; its threads end before OpenSSL's own
    // exit handler, registered first, frees what their connections still hold.
    OPENSSL_init_ssl(0, nullptr);
    std::atexit([] {
        ModuleImpl::instance()->stop_threads();
        ModuleImpl::instance()->close_db();
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            unlink((std::string(g_cachePath) + suffix).c_str());
    });
    return true;
}

// Reads the reply into the executor's response, then runs the step that
// follows a round trip when asked.
template <class Executor> void readReply(const Json::Value& reply, bool afterRequest)
{
    kqwf::SharedPtr<typename Executor::Request> request(new typename Executor::Request());
    kqwf::SharedPtr<Executor> executor(new Executor(request.get()));
    executor->response()->unserialize_root(reply);
    if (afterRequest)
        static_cast<LWBaseExecutor&>(*executor).after_request(executor->response()->error_code() == 0);
}

template <class... Executors> void runAll(const Json::Value& reply)
{
    (readReply<Executors>(reply, true), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool cache = openCache();
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value reply;
    if (!cache || !ov::parse_json(text, text + size, reply))
        return 0;
    runAll<CLWReplyDeleteExecutor, CLWReplyReadExecutor, CLWReplyUpdateExecutor, CLWWorkDeleteExecutor,
           CLWWorkHideExecutor, CLWWorkLikeExecutor, CLWWorkPostExecutor, CLWWorkReadDetailExecutor,
           CLWWorkReplyExecutor, CLWWorkSetMemberExecutor, CLWWorkUpdateExecutor,
           CLWWorkChatOnlineCountExecutor, CLWReplyPullExecutor, CLWWorkLogTemplatesExecutor,
           CLWWorkPullExecutor, CLWWorkUserLogsExecutor>(reply);
    // Its step opens a tunnel to the address the reply names: read only.
    readReply<CLWWorkTask2ChatExecutor>(reply, false);
    return 0;
}
