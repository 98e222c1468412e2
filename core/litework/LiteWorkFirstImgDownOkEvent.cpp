/*
 * Constructs the event under its own type id, LITEWORK_FIRST_IMG_DOWN_OK.
 */
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"

LiteWorkFirstImgDownOkEvent::LiteWorkFirstImgDownOkEvent() : OrvanEvent(LITEWORK_FIRST_IMG_DOWN_OK) {}

LiteWorkFirstImgDownOkEvent::~LiteWorkFirstImgDownOkEvent() = default;
