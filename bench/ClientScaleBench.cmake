# The GUI program against the development stack's large seed: needs the test
# support (the stack, the resource packs), built with the tests.
if(TARGET orvan_devstack AND TARGET orvan_testing_gui)
  orvan_benchmark(ClientScaleBench LIBS Orvan_api Orvan_static orvan_devstack orvan_testing_gui Qt5::Test
    SQLite::SQLite3)
  target_sources(ClientScaleBench PRIVATE ScaleChild.cpp)
  orvan_version_block(ClientScaleBench ${ORVAN_PRODUCT_VERSION})
  add_dependencies(ClientScaleBench OrvanResourcePacks core_db_templates)
endif()
