# The organisation manager and its events.
target_sources(core_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OrgChangedEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgInviteEvent.cpp)
