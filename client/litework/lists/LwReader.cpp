#include "client/litework/lists/LwReader.h"

LwReader& lwReader()
{
    static LwReader reader;
    return reader;
}

void openInReader(int kind, qint64 workId)
{
    if (lwReader().openWork)
        lwReader().openWork(kind, workId);
}

bool readerVisible()
{
    return lwReader().isVisible && lwReader().isVisible();
}
