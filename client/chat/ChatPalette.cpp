/*
 * Creates the shared palette on demand and keeps it.
 */
#include "client/chat/ChatPalette.h"

ChatPalette* ChatPalette::instance(bool create)
{
    static ChatPalette* palette = nullptr;
    if (!palette && create)
        palette = new ChatPalette;
    return palette;
}
