/*
 * Keeps one answerer for the whole process, built at the first call.
 */
#include "client/framework/MsgBoxAnswerer.h"

MsgBoxAnswerer& MsgBoxAnswerer::instance()
{
    static MsgBoxAnswerer answerer;
    return answerer;
}
