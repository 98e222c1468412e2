/*
 * Creates the single shared state on first use, where its parser types are complete.
 */
#include "richcore/rich/RichCoreState.h"

#include "richcore/rich/RichTextParser_VKQ.h"
#include "richcore/text/EmoticonCache.h"

RichCoreState::RichCoreState() = default;

RichCoreState::~RichCoreState() = default;

RichCoreState& RichCoreState::instance()
{
    static RichCoreState state;
    return state;
}
