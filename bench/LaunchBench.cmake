# The real client program started under a private Xvfb until its login window
# is painted, against a minimal Qt program showing a window.
if(TARGET Orvan)
  orvan_benchmark(LaunchBench LIBS Qt5::Widgets X11::X11)
  target_compile_definitions(LaunchBench PRIVATE ORVAN_PROGRAM="$<TARGET_FILE:Orvan>")
  target_include_directories(LaunchBench PRIVATE ${CMAKE_SOURCE_DIR})
  add_dependencies(LaunchBench Orvan)
endif()
