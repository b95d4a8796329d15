# Program code calls the run-time's exit, atexit and abort; in w16 they end the task, not the
# process, so a program's references to them are bound to the platform's own.
function(w16_program_link_options target)
  target_link_options(${target} PRIVATE -Wl,--wrap=exit -Wl,--wrap=atexit -Wl,--wrap=abort)
endfunction()

# w16_add_module(NAME SOURCES src... [LIBS lib...])
# Builds a program as a loadable w16 module file, modules/NAME.w16.
function(w16_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE w16 ${ARG_LIBS})
  w16_program_link_options(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".w16"
    LIBRARY_OUTPUT_DIRECTORY ${W16_MODULE_DIR}
    # Installed in the platform library's folder, in modules/.
    INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${name} LIBRARY DESTINATION ${W16_INSTALL_MODULE_DIR})
endfunction()
