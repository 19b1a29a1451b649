# The two deliverables, a VST3 instrument and a standalone program, built from one
# shared-code target that also serves the tests and the benchmark, so the framework's
# modules are compiled once per configuration.

juce_add_plugin(Kovra
    PRODUCT_NAME "Kovra"
    COMPANY_NAME "Velq"
    VERSION "${KOVRA_VERSION}"
    BUNDLE_ID "com.velq.kovra"
    PLUGIN_MANUFACTURER_CODE Velq
    PLUGIN_CODE Kvra
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE)

# One source file per concern of the processor; every .cpp under engine/ belongs to it.
file(GLOB KOVRA_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp)

file(GLOB_RECURSE KOVRA_EDITOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
file(GLOB KOVRA_TOOLS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/*.cpp)

target_sources(Kovra PRIVATE ${KOVRA_ENGINE_SOURCES} ${KOVRA_EDITOR_SOURCES} ${KOVRA_TOOLS_SOURCES})
set_source_files_properties(${KOVRA_ENGINE_SOURCES} ${KOVRA_EDITOR_SOURCES} ${KOVRA_TOOLS_SOURCES}
    PROPERTIES COMPILE_OPTIONS "${KOVRA_WARNING_FLAGS};${KOVRA_INSTRUMENT_FLAGS}")

target_include_directories(Kovra PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

target_compile_definitions(Kovra
    PUBLIC
        ${KOVRA_FRAMEWORK_DEFINITIONS}
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

target_link_libraries(Kovra
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

#==============================================================================
# The demo session document, compiled in. Authored through the processor by
# resources/generator/DemoSessionAuthor.cpp (built on request, run by hand) and committed.
# The framework's juce_add_binary_data rewrites its input list on every configure, which makes
# the data out of date each time; here the list is written only when its text changes, and the
# data depends on the document itself, so only an edited document is embedded again.
set(KOVRA_DEMO_SESSION ${CMAKE_CURRENT_SOURCE_DIR}/resources/demo_preset.kovra)
set(KOVRA_DEMO_SESSION_DIR ${CMAKE_CURRENT_BINARY_DIR}/demo_session)
set(KOVRA_DEMO_SESSION_LIST ${KOVRA_DEMO_SESSION_DIR}/input_file_list)
file(CONFIGURE OUTPUT ${KOVRA_DEMO_SESSION_LIST} CONTENT "${KOVRA_DEMO_SESSION}\n")
add_custom_command(
    OUTPUT ${KOVRA_DEMO_SESSION_DIR}/BinaryData1.cpp ${KOVRA_DEMO_SESSION_DIR}/KovraDemoSession.h
    COMMAND juce::juceaide binarydata KovraDemoData KovraDemoSession.h ${KOVRA_DEMO_SESSION_DIR} ${KOVRA_DEMO_SESSION_LIST}
    DEPENDS ${KOVRA_DEMO_SESSION_LIST} ${KOVRA_DEMO_SESSION}
    VERBATIM)
add_library(KovraDemoSession STATIC
    ${KOVRA_DEMO_SESSION_DIR}/BinaryData1.cpp
    ${KOVRA_DEMO_SESSION_DIR}/KovraDemoSession.h)
target_include_directories(KovraDemoSession INTERFACE ${KOVRA_DEMO_SESSION_DIR})
target_compile_features(KovraDemoSession PRIVATE cxx_std_17)
set_target_properties(KovraDemoSession PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
target_link_libraries(Kovra PRIVATE KovraDemoSession)

add_executable(kovra_demo_session_author EXCLUDE_FROM_ALL
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/generator/DemoSessionAuthor.cpp)
target_link_libraries(kovra_demo_session_author PRIVATE Kovra)
target_include_directories(kovra_demo_session_author PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}
    $<TARGET_PROPERTY:Kovra,INCLUDE_DIRECTORIES>)
target_compile_definitions(kovra_demo_session_author PRIVATE
    $<TARGET_PROPERTY:Kovra,COMPILE_DEFINITIONS>)
target_compile_options(kovra_demo_session_author PRIVATE ${KOVRA_WARNING_FLAGS})

#==============================================================================
# Demo samples. The WAVs under resources/DemoSamples are committed; the generator that
# made them is built only on request (it is not part of "all") and run by hand.
add_executable(kovra_demo_generator EXCLUDE_FROM_ALL
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/generator/DrumLoopGenerator.cpp)
target_compile_options(kovra_demo_generator PRIVATE ${KOVRA_WARNING_FLAGS})

# The processor looks for "DemoSamples" beside its own module file: the standalone
# executable, or the .so inside the VST3 bundle.
set(KOVRA_DEMO_SAMPLES_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resources/DemoSamples)
foreach(kovra_demo_target Kovra_Standalone Kovra_VST3)
    add_custom_command(TARGET ${kovra_demo_target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory
            ${KOVRA_DEMO_SAMPLES_SOURCE}
            $<TARGET_FILE_DIR:${kovra_demo_target}>/DemoSamples
        VERBATIM)
endforeach()
