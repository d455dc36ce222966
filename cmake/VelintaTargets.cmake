# velinta_expose_folder(TARGET DIR SCOPE): TARGET and (for PUBLIC or
# INTERFACE) whatever links it see DIR as "core/data/..." for src/core/data,
# and no other folder of src/: a layer reaches another one only by linking it.
# The folder is a link in the build tree, so the sources stay where they are.
function(velinta_expose_folder target dir scope)
  string(REGEX REPLACE "^src/" "" rel "${dir}")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${root}/${rel})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${rel} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# velinta_library(NAME DIR DEPS...): a static library from every .cpp in DIR,
# or an interface library while DIR has none yet.
function(velinta_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    velinta_expose_folder(${name} ${dir} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    velinta_expose_folder(${name} ${dir} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# velinta_test(NAME DIR DEPS...): one GoogleTest executable from every .cpp in
# DIR, registered with CTest test by test.
function(velinta_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELINTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELINTA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  # NO_PRETTY_VALUES: a case is known by its name (the name generator of INSTANTIATE_TEST_SUITE_P),
  # not by a print of its parameter, which may be a dump of bytes and pointers as long as a page.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 120)
endfunction()
