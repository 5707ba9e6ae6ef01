# Build conventions shared by every folder of the project.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Error locations name the source below Sources/ ("Core/Objects/CObject.cpp"), not the build machine's path.
# The last matching map wins, so the longer prefix comes last.
# A compiler cache with a base directory hands the compiler paths relative to the build folder, so
# the relative form is mapped too.
file(RELATIVE_PATH zentrova_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" zentrova_source_from_build "${zentrova_source_from_build}")
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
add_compile_options(-fmacro-prefix-map=${zentrova_source_from_build}/=)
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/Sources/=)
add_compile_options(-fmacro-prefix-map=${zentrova_source_from_build}/Sources/=)

if(ZENTROVA_SANITIZE)
    # GCC leaves float-cast-overflow out of "undefined"; every report stops the test.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
    add_compile_definitions(QLX_POOL_USES_MALLOC=1)
endif()
if(ZENTROVA_FUZZERS)
    # Undefined behaviour aborts the input like a crash, so the fuzzer keeps it as an artifact.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
    add_compile_definitions(QLX_POOL_USES_MALLOC=1)
endif()
if(ZENTROVA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(QLX_POOL_USES_MALLOC=1)
endif()

# The sizes of the program's icon that the resource generator draws (tools/gfxgen/AppIcon.h), and
# where it puts them (below its output folder); the program installs them into the desktop's icon theme.
set(zentrova_app_icon_sizes 16 32 48 64 128 256)
set(zentrova_gfx_dir ${CMAKE_BINARY_DIR}/tools/gfx)
set(zentrova_app_icon_dir ${zentrova_gfx_dir}/Icons)

# Unity builds: the files of a layer or a test binary compile in batches, each batch one
# translation unit, so the headers they share (the UI and Core headers, the tests' support) are
# parsed once a batch instead of once a file. Files of a batch share one scope: names of one file's
# anonymous namespace must not collide with another's, and a file's macros and using-directives
# reach the files after it. A file that must see options of its own is left out with
# SKIP_UNITY_BUILD_INCLUSION (CMake leaves out files with their own COMPILE_OPTIONS by itself).
option(ZENTROVA_UNITY_BUILD "Compile the files of each layer and test binary in batches" ON)
set(ZENTROVA_UNITY_BATCH_SIZE 16 CACHE STRING "Files in one batch of a unity build (0: the whole target)")
function(zentrova_unity target)
    if(ZENTROVA_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZENTROVA_UNITY_BATCH_SIZE})
    endif()
endfunction()

# One static library (a layer) from the .cpp files of the calling folder and all its subfolders.
# EXCLUDE takes file names that belong to another target (an executable's main file).
function(zentrova_layer target)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "LINKS;EXCLUDE;PATTERN" ${ARGN})
    if(NOT ARG_PATTERN)
        set(ARG_PATTERN "*.cpp")
    endif()
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT ${CMAKE_SOURCE_DIR}/Sources)
    endif()
    set(sources)
    foreach(pattern IN LISTS ARG_PATTERN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        list(APPEND sources ${found})
    endforeach()
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "/${excluded}$")
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${ARG_INCLUDE_ROOT})
        target_link_libraries(${target} PUBLIC ${ARG_LINKS})
        zentrova_unity(${target})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${ARG_INCLUDE_ROOT})
        target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# The options of every test file: the layer's and the threads' too, which some binaries would get
# from their libraries and others not, so that one precompiled GoogleTest fits them all.
set(zentrova_test_file_options ${zentrova_test_compile_options} -pthread
    $<TARGET_PROPERTY:qlx_platform,INTERFACE_COMPILE_OPTIONS>)

# One GoogleTest binary from the .cpp files of a test folder and its subfolders, each test
# registered with CTest. Shared test support is included from tests/ ("support/TempFolder.h").
# THREADS marks a folder whose tests run threads: the only folders the thread-sanitizer build
# makes. NO_TSAN takes regular expressions of test names (Suite.Test) that cannot run under the thread
# sanitizer (they need the address sanitizer, a crash handler of their own or an exhausted heap);
# they get the label no-tsan. LABELS marks every test of the folder (x11: it starts an Xvfb of its
# own). RESOURCES links the embedded resource table (binaries that reach the core's
# registerResources). A subfolder with a CMakeLists.txt of its own is another test binary.
function(zentrova_test_folder target)
    cmake_parse_arguments(ARG "THREADS;RESOURCES" "" "LINKS;NO_TSAN;LABELS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list_file IN LISTS own_lists)
        get_filename_component(subfolder ${list_file} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
    endforeach()
    if(NOT sources OR (ZENTROVA_TSAN AND NOT ARG_THREADS))
        return()
    endif()
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(${target} PRIVATE ${zentrova_test_file_options})
    target_precompile_headers(${target} REUSE_FROM test_precompiled_headers)
    zentrova_unity(${target})
    if(ARG_RESOURCES)
        target_link_libraries(${target} PRIVATE qlx_resources)
    endif()
    zentrova_build_paths(${target})
    set(labels)
    if(ARG_LABELS)
        set(labels LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "ZENTROVA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" ${labels})
    if(ARG_NO_TSAN)
        # Tests are known only once discovered at test time: this script runs after the
        # discovery's own and labels the names it listed.
        set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
        file(WRITE ${label_script} "foreach(name IN LISTS ${target}_TESTS)\n")
        foreach(pattern IN LISTS ARG_NO_TSAN)
            file(APPEND ${label_script} "    if(name MATCHES [==[${pattern}]==])\n"
                "        set_tests_properties(\"\${name}\" PROPERTIES LABELS no-tsan)\n    endif()\n")
        endforeach()
        file(APPEND ${label_script} "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
    endif()
endfunction()

# GoogleTest's headers took a third of a test file's compile time: one target precompiles them for
# every test binary (zentrova_test_folder). It has the test files' options, which the compiler
# checks against its own, but not the binaries' definitions, which differ from binary to binary.
function(zentrova_test_precompiled_headers)
    find_package(GTest REQUIRED)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/test_precompiled_headers.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The target of the test binaries' precompiled headers compiles nothing of its own.\n")
    add_library(test_precompiled_headers OBJECT ${source})
    target_link_libraries(test_precompiled_headers PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(test_precompiled_headers PRIVATE ${zentrova_test_file_options})
    target_precompile_headers(test_precompiled_headers PRIVATE <gtest/gtest.h>)
endfunction()

# The source and build folders for tests and benchmarks that read the data sets or run the program.
# Their values are compiled once, into a small library of the build: as definitions on the command
# line or in a header they would be hashed into the compiler-cache key of every file using them (of
# every unity batch holding one), so a clone in another folder would hit on none of those.
function(zentrova_build_paths target)
    if(NOT TARGET zentrova_build_paths)
        set(folder ${CMAKE_BINARY_DIR}/build-paths)
        string(CONCAT header "// Generated: the folders of this build.\n#pragma once\n\n#include <string>\n\n"
            "namespace buildpaths {\nextern const char kSourceDir[];\nextern const char kBinaryDir[];\n\n"
            "// A path below the source or the build folder; relative starts with a slash.\n"
            "inline std::string sourcePath(const std::string& relative) { return kSourceDir + relative; }\n"
            "inline std::string binaryPath(const std::string& relative) { return kBinaryDir + relative; }\n}\n")
        file(CONFIGURE OUTPUT ${folder}/BuildPaths.h CONTENT "${header}")
        file(CONFIGURE OUTPUT ${folder}/BuildPaths.cpp CONTENT
            "// Generated: the folders of this build.\n#include \"BuildPaths.h\"\n\nnamespace buildpaths {\nconst char kSourceDir[] = \"${CMAKE_SOURCE_DIR}\";\nconst char kBinaryDir[] = \"${CMAKE_BINARY_DIR}\";\n}\n")
        add_library(zentrova_build_paths STATIC ${folder}/BuildPaths.cpp)
        target_include_directories(zentrova_build_paths PUBLIC ${folder})
    endif()
    target_link_libraries(${target} PRIVATE zentrova_build_paths)
endfunction()

# Further paths of the build that one target's files take (a program of the build, a generated
# folder), for the same reason declared in a generated header of the target's own, TargetPaths.h,
# and defined in a generated file compiled on its own, outside the target's unity batches.
# Arguments: NAME VALUE pairs, each a constant targetpaths::NAME; a value may be a generator expression.
function(zentrova_target_paths target)
    set(comment "// Generated: the paths of this build that ${target} takes.\n")
    set(declarations "${comment}#pragma once\n\nnamespace targetpaths {\n")
    set(definitions "${comment}#include \"TargetPaths.h\"\n\nnamespace targetpaths {\n")
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs name value)
        string(APPEND declarations "extern const char ${name}[];\n")
        string(APPEND definitions "const char ${name}[] = \"${value}\";\n")
    endwhile()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-paths)
    file(GENERATE OUTPUT ${folder}/TargetPaths.h CONTENT "${declarations}}\n")
    file(GENERATE OUTPUT ${folder}/TargetPaths.cpp CONTENT "${definitions}}\n")
    target_sources(${target} PRIVATE ${folder}/TargetPaths.cpp)
    set_source_files_properties(${folder}/TargetPaths.cpp TARGET_DIRECTORY ${target} PROPERTIES
        GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
