# Fails when a translation file lags behind the texts of src/, holds an unfinished entry, or
# lupdate finds a text it cannot place (a tr() whose context would not be found at run time).
#
#   cmake -DLUPDATE=<lupdate> -DOPTIONS=<its options> -DSOURCE_DIR=<src> -DTS_FILES=<files>
#         -DWORK_DIR=<scratch folder> -P CheckTranslations.cmake
set(update_hint "cmake --build --preset default --target korvex_translations_update, then translate what is new")
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(ts ${TS_FILES})
  get_filename_component(name ${ts} NAME)
  set(copy ${WORK_DIR}/${name})
  configure_file(${ts} ${copy} COPYONLY)
  execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${SOURCE_DIR} -ts ${copy}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "lupdate reports on ${name}:\n${output}${errors}")
  endif()
  file(READ ${ts} kept)
  file(READ ${copy} current)
  if(NOT kept STREQUAL current)
    message(FATAL_ERROR "${name} lags behind the texts of src/: ${update_hint}")
  endif()
  string(FIND "${current}" "type=\"unfinished\"" unfinished)
  if(NOT unfinished EQUAL -1)
    message(FATAL_ERROR "${name} has texts without a translation (type=\"unfinished\"): translate them")
  endif()
  message(STATUS "${name} is up to date and complete")
endforeach()
