# Shared build rules for every target of the tree.

set(KAVIO_WARNINGS -Wall -Wextra)
set(KAVIO_TEST_FOLDERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestFolders.cmake.in)
set(KAVIO_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/support/lsan.supp)
# GCC 12 flags std::string concatenation in optimised builds as overlapping copies, a false
# positive inside its own library that says nothing about the code being compiled.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KAVIO_WARNINGS -Wno-restrict)
endif()
# The tree builds without warnings; CI (CI set in the environment) keeps it so.
option(KAVIO_WERROR "Treat warnings as errors" OFF)
if(KAVIO_WERROR OR NOT "$ENV{CI}" STREQUAL "")
  list(APPEND KAVIO_WARNINGS -Werror)
endif()

# kavio_add_folders(folder... [NOT_BUILT_YET folder...]) - adds each folder of the tree. A folder
# that is missing fails the configure, so a typo never drops a library or its tests. Folders that
# later work will add are named after NOT_BUILT_YET; once one exists, it must move up the list.
function(kavio_add_folders)
  cmake_parse_arguments(K "" "" "NOT_BUILT_YET" ${ARGN})
  foreach(folder IN LISTS K_UNPARSED_ARGUMENTS)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${folder}: no CMakeLists.txt; a folder not built yet goes after NOT_BUILT_YET")
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
  endforeach()
  foreach(folder IN LISTS K_NOT_BUILT_YET)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${folder} is built now: move it out of the NOT_BUILT_YET list")
    endif()
  endforeach()
endfunction()

# Fails the configure when a name is not a target: a misspelt library never drops what links it.
function(kavio_require_targets what)
  foreach(lib IN LISTS ARGN)
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "${what}: ${lib} is not a target")
    endif()
  endforeach()
endfunction()

function(kavio_sanitize target)
  if(KAVIO_SANITIZE)
    # GCC leaves a float cast past the target's range out of "undefined": a peer's number can reach one.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow
                                             -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
endfunction()

# kavio_library(name [SHARED|OBJECT] [QT] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The folder that holds the CMakeLists is the include root of the target: #include "Foo.h".
# An OBJECT library is compiled once and taken whole by every target that links it.
function(kavio_library name)
  cmake_parse_arguments(K "SHARED;OBJECT;QT" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT K_SOURCES)
    message(FATAL_ERROR "${name}: no sources")
  endif()
  if(K_SHARED)
    add_library(${name} SHARED ${K_SOURCES})
    # The programs load our shared libraries from the program's library folder.
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN"
                                             LIBRARY_OUTPUT_DIRECTORY ${KAVIO_LIBRARY_OUTPUT_DIRECTORY})
    install(TARGETS ${name} LIBRARY DESTINATION ${KAVIO_LIBDIR})
  elseif(K_OBJECT)
    add_library(${name} OBJECT ${K_SOURCES})
  else()
    add_library(${name} STATIC ${K_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KAVIO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${K_PUBLIC_LIBS} PRIVATE ${K_PRIVATE_LIBS})
  if(K_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  kavio_sanitize(${name})
endfunction()

# kavio_module(name FILE file SOURCES ... [LIBS ...] [QT]) - a module of ours that the programs
# open at run time (lib<file>.so), for a part whose libraries are not needed before its first
# use. It lies in the program's library folder, beside our shared libraries, in the build tree
# as when installed, and exports only what it marks visible.
function(kavio_module name)
  cmake_parse_arguments(K "QT" "FILE" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KAVIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${K_FILE} PREFIX lib INSTALL_RPATH "$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY ${KAVIO_LIBRARY_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(K_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  kavio_sanitize(${name})
  install(TARGETS ${name} LIBRARY DESTINATION ${KAVIO_LIBDIR})
endfunction()

function(kavio_program name)
  cmake_parse_arguments(K "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_compile_options(${name} PRIVATE ${KAVIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  if(K_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  kavio_sanitize(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# kavio_test(name SOURCES ... LIBS ... [QT]) - one GoogleTest program, registered with ctest.
# Every test (each case ctest runs) gets its own client, registry, temporary and runtime folders
# under testhome/<name>/<n>, made anew as the test starts, so tests never meet each other, the
# user's account or a kavio5 the user has open.
function(kavio_test name)
  cmake_parse_arguments(K "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_compile_options(${name} PRIVATE ${KAVIO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_LIBS} test_support test_own_folders GTest::gtest GTest::gmock GTest::gtest_main)
  if(K_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  kavio_sanitize(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  # gtest_discover_tests splits a property's value at its semicolons, so the environment, a list,
  # is set here, by a script ctest runs after the discovered tests are defined.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_folders.cmake)
  configure_file(${KAVIO_TEST_FOLDERS_SCRIPT} ${script} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Sources of the current folder (not its subfolders), less the given file names.
function(kavio_folder_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(skip IN LISTS ARGN)
    list(FILTER srcs EXCLUDE REGEX "/${skip}$")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# kavio_folder_programs(out root pattern LIBS ...) - the files of the current folder matching
# pattern, in <out>_files, with program names in <out>_names made of the folder below root and
# the file's own name. Every name in LIBS must be a target, or the configure fails.
function(kavio_folder_programs out root pattern)
  cmake_parse_arguments(K "" "" "LIBS" ${ARGN})
  kavio_require_targets("programs of ${CMAKE_CURRENT_SOURCE_DIR}" ${K_LIBS})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  file(RELATIVE_PATH rel ${root} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(names)
  foreach(f IN LISTS files)
    get_filename_component(base ${f} NAME_WE)
    list(APPEND names ${prefix}_${base})
  endforeach()
  set(${out}_files ${files} PARENT_SCOPE)
  set(${out}_names ${names} PARENT_SCOPE)
endfunction()

# kavio_tests(LIBS ... [QT]) - every *Test.cpp of the current folder becomes one test program,
# named after the folder and the file, so one broken test file never hides another.
function(kavio_tests)
  cmake_parse_arguments(K "QT" "" "LIBS;EXTRA_SOURCES" ${ARGN})
  kavio_folder_programs(tests ${CMAKE_SOURCE_DIR}/tests "*Test.cpp" LIBS ${K_LIBS})
  set(qt)
  if(K_QT)
    set(qt QT)
  endif()
  foreach(t name IN ZIP_LISTS tests_files tests_names)
    kavio_test(${name} ${qt} SOURCES ${t} ${K_EXTRA_SOURCES} LIBS ${K_LIBS})
  endforeach()
endfunction()

# kavio_test_module(name SOURCE file INCLUDE dir TEST target DEFINE macro) - a module built for
# a test only (e.g. one of another version, for the loader's checks); the test finds its path
# in the macro.
function(kavio_test_module name)
  cmake_parse_arguments(K "" "SOURCE;INCLUDE;TEST;DEFINE" "" ${ARGN})
  add_library(${name} MODULE ${K_SOURCE})
  target_include_directories(${name} PRIVATE ${K_INCLUDE})
  target_compile_options(${name} PRIVATE ${KAVIO_WARNINGS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden INSTALL_RPATH "$ORIGIN")
  add_dependencies(${K_TEST} ${name})
  target_compile_definitions(${K_TEST} PRIVATE ${K_DEFINE}="$<TARGET_FILE:${name}>")
endfunction()

# kavio_install_desktop_entry(template PROGRAM name) - installs the desktop entry made from the
# template as share/applications/<name>.desktop. Its Exec names the installed program by its full
# path, so the menu starts it whether the prefix's bin is on the PATH or not; the prefix is known
# only when installing (cmake --install --prefix), so the entry is written then, and listed in the
# install manifest like every other file.
function(kavio_install_desktop_entry template)
  cmake_parse_arguments(K "" "PROGRAM" "" ${ARGN})
  set(made ${CMAKE_BINARY_DIR}/share/applications/${K_PROGRAM}.desktop)
  install(CODE "
    set(KAVIO_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/${template}\")
    set(KAVIO_DESKTOP_MADE \"${made}\")
    set(KAVIO_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(KAVIO_DESKTOP_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(KAVIO_DESKTOP_PROGRAM \"${K_PROGRAM}\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/KavioDesktopEntry.cmake)
endfunction()
