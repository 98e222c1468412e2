/*
 * Holds the one shared answerer, built on the first call.
 */
#include "client/framework/FileDialogAnswerer.h"

FileDialogAnswerer& FileDialogAnswerer::instance()
{
    static FileDialogAnswerer answerer;
    return answerer;
}
