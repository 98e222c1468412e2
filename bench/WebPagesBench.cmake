# The organisation pages' view in and out, on an X server of its own
# (xvfb-run), for the private memory the web engine leaves behind.
if(TARGET OrvanWeb)
  orvan_benchmark(WebPagesBench LIBS client_framework orvan_testing Qt5::Widgets)
  # The framework reads the program's version block.
  orvan_version_block(WebPagesBench 2.7.2)
  target_include_directories(WebPagesBench PRIVATE ${CMAKE_SOURCE_DIR})
  add_dependencies(WebPagesBench OrvanWeb)
endif()
