#include "client/contacts/RowRecordTexts.h"

#include "client/contacts/NodeData.h"
#include "client/contacts/RemindMsg.h"
#include "client/contacts/RoomMemb.h"
#include "client/contacts/SessionData.h"

#include <QString>

namespace {

template <class Record> void registerText()
{
    if (!QMetaType::hasRegisteredConverterFunction<Record*, QString>())
        QMetaType::registerConverter<Record*, QString>([](Record*) { return QString(); });
}

} // namespace

void registerRowRecordTexts()
{
    static const bool registered = [] {
        registerText<NodeData>();
        registerText<RemindMsg>();
        registerText<RoomMemb>();
        registerText<SessionData>();
        return true;
    }();
    (void)registered;
}
