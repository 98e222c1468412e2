/*
 * Defines the event handler interface's defaulted constructors, assignment and virtual destructor
 * inside the library, for user classes to derive from.
 */
#include "sdk/litework/ilw_event_handler.h"

namespace ov {
namespace litework {

ILWEventHandler::ILWEventHandler() = default;
ILWEventHandler::ILWEventHandler(const ILWEventHandler&) = default;
ILWEventHandler& ILWEventHandler::operator=(const ILWEventHandler&) = default;
ILWEventHandler::~ILWEventHandler() = default;

} // namespace litework
} // namespace ov
