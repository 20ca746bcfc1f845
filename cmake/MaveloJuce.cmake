# JUCE compiled once into static libraries that every target links, plus the helpers that
# declare libraries, plug-ins, tests and benchmarks with one set of flags.

add_library(mavelo_juce_options INTERFACE)
target_compile_definitions(mavelo_juce_options INTERFACE
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_link_libraries(mavelo_juce_options INTERFACE juce::juce_recommended_config_flags)

# Warnings for the family's own code only (JUCE's sources are not ours to clean).
add_library(mavelo_warnings INTERFACE)
target_compile_options(mavelo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(MAVELO_PORTABLE_DSP)
    # Only the family's code: JUCE's compiled modules stay as they are.
    target_compile_definitions(mavelo_warnings INTERFACE MAVELO_PORTABLE_DSP=1)
endif()

set(MAVELO_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_processors)

function(mavelo_add_juce_lib name)
    cmake_parse_arguments(ARG "HOSTING" "" "" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${MAVELO_JUCE_MODULES}
        PUBLIC mavelo_juce_options juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    if(ARG_HOSTING)
        target_compile_definitions(${name} PUBLIC
            JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0
            JUCE_MODAL_LOOPS_PERMITTED=1)
    endif()
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()

# JUCE 7.0.5's VST3 wrapper, compiled from a copy of the system's with our mends applied: every
# cmake/vst3-wrapper-*.patch, one per concern, in the order of their names (each is made against
# the result of those before it). A patch that no longer applies stops the configure step.
#   host-changes   a program or state the host set itself is not sent back to it as a restart
#   host-thread    edits and restart requests reach the host on its UI thread only
#   process-alloc  process allocates nothing once the host has prepared the plug-in
#   state-bounds   a damaged length in a restored state's trailer is not read outside the state
function(mavelo_patch_vst3_wrapper)
    set(module ${JUCE_MODULES_DIR}/juce_audio_plugin_client)
    file(GLOB patch_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3-wrapper-*.patch)
    list(SORT patch_files)
    set(copy ${CMAKE_BINARY_DIR}/juce-vst3-wrapper/juce_audio_plugin_client)
    set(stage ${CMAKE_BINARY_DIR}/juce-vst3-wrapper-stage)
    find_program(MAVELO_PATCH patch REQUIRED)
    file(REMOVE_RECURSE ${stage})
    file(COPY ${module}/juce_audio_plugin_client_VST3.cpp ${module}/VST3 DESTINATION ${stage})
    foreach(patch_file ${patch_files})
        get_filename_component(patch_name ${patch_file} NAME)
        execute_process(COMMAND ${MAVELO_PATCH} -p1 --forward --batch --silent -d ${stage} -i ${patch_file}
            RESULT_VARIABLE patched OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT patched EQUAL 0)
            message(FATAL_ERROR "cmake/${patch_name} no longer applies to "
                "${module}/VST3/juce_VST3_Wrapper.cpp (JUCE changed?): ${out}${err}")
        endif()
    endforeach()
    # Only changed files are replaced, so configuring again rebuilds no bundle.
    file(MAKE_DIRECTORY ${copy}/VST3)
    foreach(f juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp)
        file(COPY_FILE ${stage}/${f} ${copy}/${f} ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE ${stage})
    # The wrapper's "../utility/..." headers are the system's own, found through its VST3 folder
    # (a copy of them beside ours would be a second definition of everything they define).
    file(REMOVE_RECURSE ${copy}/utility)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_files} ${module}/VST3/juce_VST3_Wrapper.cpp)
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
        ${copy}/juce_audio_plugin_client_VST3.cpp)
    target_include_directories(juce_audio_plugin_client_VST3 INTERFACE ${module}/VST3)
endfunction()
mavelo_patch_vst3_wrapper()

# The copy every deliverable links, and the test host's copy with VST3 hosting.
mavelo_add_juce_lib(mavelo_juce)
mavelo_add_juce_lib(mavelo_juce_host HOSTING)

# The audio file readers and the device layer of the stand-alone format, for the key detector
# only: its own library on top of mavelo_juce (the plug-ins' JUCE copy), so no effect bundle
# links the codecs or ALSA. The module sources are compiled here directly; linking JUCE's module
# targets would compile their dependencies a second time.
pkg_check_modules(MAVELO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(MAVELO_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(mavelo_juce_media STATIC
    ${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp
    ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    ${JUCE_MODULES_DIR}/juce_audio_utils/juce_audio_utils.cpp)
target_include_directories(mavelo_juce_media PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(mavelo_juce_media PUBLIC
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_audio_devices=1
    JUCE_MODULE_AVAILABLE_juce_audio_utils=1
    JUCE_USE_MP3AUDIOFORMAT=1)
target_link_libraries(mavelo_juce_media PUBLIC mavelo_juce PkgConfig::MAVELO_CODECS PkgConfig::MAVELO_ALSA)
set_target_properties(mavelo_juce_media PROPERTIES POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# mavelo_add_library(name DIRS dir... [LINKS lib...]): a static library of every .cpp in the
# given folders (relative to the calling CMakeLists), skipped while the folders hold none.
function(mavelo_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS;INCLUDES" ${ARGN})
    set(sources "")
    foreach(d ${ARG_DIRS})
        file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
        list(APPEND sources ${s})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE mavelo_warnings)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON CXX_VISIBILITY_PRESET hidden)
endfunction()

# mavelo_add_effect(Target PLUGIN_CODE Xxxx SOURCES ... [FORMATS ...] [NO_INSTALL]): one effect
# plug-in as a VST3 bundle (FORMATS adds others, e.g. Standalone). The shared-code target <Target> is a static library that tests and benchmarks
# link too. NO_INSTALL keeps a test-only bundle out of the install script.
function(mavelo_add_effect target)
    cmake_parse_arguments(ARG "NO_INSTALL" "PLUGIN_CODE;PLUGIN_NAME" "SOURCES;LINKS;FORMATS" ${ARGN})
    if(NOT ARG_PLUGIN_NAME)
        set(ARG_PLUGIN_NAME ${target})
    endif()
    if(NOT ARG_FORMATS)
        set(ARG_FORMATS VST3)
    endif()
    string(TOLOWER ${target} lower)
    juce_add_plugin(${target}
        PRODUCT_NAME ${target}
        PLUGIN_NAME ${ARG_PLUGIN_NAME}
        COMPANY_NAME "MAVELO"
        COMPANY_WEBSITE "https://mavelo.example"
        BUNDLE_ID "com.mavelo.${lower}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE Mvlo
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS ${ARG_FORMATS}
        VST3_CATEGORIES Fx
        IS_SYNTH FALSE NEEDS_MIDI_INPUT FALSE NEEDS_MIDI_OUTPUT FALSE IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE mavelo_warnings)
    target_compile_definitions(${target} PUBLIC JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(NOT ARG_NO_INSTALL)
        set_property(GLOBAL APPEND PROPERTY MAVELO_PLUGINS ${target})
    endif()
endfunction()

# Path of a plug-in's built bundle, for tests that load it as a host does.
function(mavelo_bundle_path out target)
    set(${out} "$<TARGET_GENEX_EVAL:${target}_VST3,$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" PARENT_SCOPE)
endfunction()

# mavelo_add_test(name SOURCES ... LINKS ... [HOST] [WINDOWS] [BUNDLES Target...])
#   in-process suites link mavelo_test_support (the plug-in JUCE copy);
#   HOST suites link mavelo_host_support (the hosting JUCE copy) and must not link plug-in code.
#   WINDOWS suites open real windows: they take turns on the one X display, since a window of
#   another test would take the focus (and with it hover and keyboard events) away.
#   Each BUNDLES target is built first and its bundle path is passed as <TARGET>_BUNDLE.
#   With MAVELO_PORTABLE_DSP only in-process suites without windows are made; every suite made
#   is a dependency of the target mavelo_tests.
function(mavelo_add_test name)
    cmake_parse_arguments(ARG "HOST;WINDOWS" "" "SOURCES;LINKS;BUNDLES" ${ARGN})
    if(MAVELO_PORTABLE_DSP AND (ARG_HOST OR ARG_WINDOWS))
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    if(NOT TARGET mavelo_tests)
        add_custom_target(mavelo_tests)
    endif()
    add_dependencies(mavelo_tests ${name})
    if(ARG_HOST)
        target_link_libraries(${name} PRIVATE mavelo_host_support)
    else()
        target_link_libraries(${name} PRIVATE mavelo_test_support)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} mavelo_warnings)
    foreach(b ${ARG_BUNDLES})
        string(TOUPPER ${b} upper)
        mavelo_bundle_path(path ${b})
        target_compile_definitions(${name} PRIVATE ${upper}_BUNDLE="${path}")
        add_dependencies(${name} ${b}_VST3)
    endforeach()
    target_compile_definitions(${name} PRIVATE
        MAVELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MAVELO_BUILD_DIR="${CMAKE_BINARY_DIR}")
    set(properties TIMEOUT 300)
    if(ARG_WINDOWS)
        list(APPEND properties RESOURCE_LOCK mavelo_display)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# mavelo_add_bench(name SOURCES ... LINKS ...): a Google Benchmark program (not run by the tests).
function(mavelo_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark_main mavelo_warnings)
endfunction()
