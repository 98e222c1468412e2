# The organisation manager and its events.
target_sources(core_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OrgChangedEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgInviteEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrganizationMngr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrganizationMngrQueries.cpp)
target_link_libraries(core_client PRIVATE core_db core_im)
