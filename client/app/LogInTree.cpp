/*
 * Initializes the LogIn resource once, guarded by a function-local static.
 */
#include "client/app/LogInTree.h"

#include <QtGlobal>

void registerLogInTree()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(LogIn);
        return true;
    }();
    (void)registered;
}
