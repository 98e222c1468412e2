// The action interfaces' destructors: their vtables and type information live here.
#include "sdk/litework/actions/ilw_reply_delete.h"
#include "sdk/litework/actions/ilw_reply_read.h"
#include "sdk/litework/actions/ilw_reply_update.h"
#include "sdk/litework/actions/ilw_work_delete.h"
#include "sdk/litework/actions/ilw_work_hide.h"
#include "sdk/litework/actions/ilw_work_like.h"
#include "sdk/litework/actions/ilw_work_post.h"
#include "sdk/litework/actions/ilw_work_read_detail.h"
#include "sdk/litework/actions/ilw_work_reply.h"
#include "sdk/litework/actions/ilw_work_set_member.h"
#include "sdk/litework/actions/ilw_work_update.h"

namespace ov {
namespace litework {

// The other functions this class declares are pure, so on platforms with the Itanium C++ ABI the
// destructor is its key function, and the vtable is emitted where it is defined.
ILWRequestWorkPost::~ILWRequestWorkPost() = default;
// A response needs its own definition as well: an implementing class's destructor calls this one,
// and linking fails without it.
ILWResponseWorkPost::~ILWResponseWorkPost() = default;
ILWRequestWorkReply::~ILWRequestWorkReply() = default;
ILWResponseWorkReply::~ILWResponseWorkReply() = default;
ILWRequestWorkDelete::~ILWRequestWorkDelete() = default;
ILWResponseWorkDelete::~ILWResponseWorkDelete() = default;
ILWRequestWorkUpdate::~ILWRequestWorkUpdate() = default;
ILWResponseWorkUpdate::~ILWResponseWorkUpdate() = default;
ILWRequestWorkSetMember::~ILWRequestWorkSetMember() = default;
ILWResponseWorkSetMember::~ILWResponseWorkSetMember() = default;
// The body is needed even though the class is abstract, since destroying an implementation also
// destroys this base part.
ILWRequestReplyUpdate::~ILWRequestReplyUpdate() = default;
ILWResponseReplyUpdate::~ILWResponseReplyUpdate() = default;
ILWRequestWorkLike::~ILWRequestWorkLike() = default;
ILWResponseWorkLike::~ILWResponseWorkLike() = default;
ILWRequestWorkHide::~ILWRequestWorkHide() = default;
ILWResponseWorkHide::~ILWResponseWorkHide() = default;
ILWRequestReplyDelete::~ILWRequestReplyDelete() = default;
ILWResponseReplyDelete::~ILWResponseReplyDelete() = default;
ILWRequestReplyRead::~ILWRequestReplyRead() = default;
ILWResponseReplyRead::~ILWResponseReplyRead() = default;
// Defaulting outside the class keeps the destructor non-inline. Moved into the header, it would be
// inline and no longer tie the vtable to one place.
ILWRequestWorkReadDetail::~ILWRequestWorkReadDetail() = default;
ILWResponseWorkReadDetail::~ILWResponseWorkReadDetail() = default;

} // namespace litework
} // namespace ov
