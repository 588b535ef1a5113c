# Writes a program's manual page with help2man from its own --help and
# --version, so that the page says what the program says. Run as
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DINCLUDE=... -DOUTPUT=... [-DVERBS=ON] -P ManPage.cmake
# The page is left as OUTPUT.gz. With VERBS, each verb listed under "Verbs:" in the program's help gets a
# subsection with its own --help.
cmake_minimum_required(VERSION 3.25)
find_program(HELP2MAN help2man REQUIRED)

# roff text of a help text: kept as written (no fill), its backslashes and
# leading dots made literal.
function(_as_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

file(READ "${INCLUDE}" include_text)
set(generated "")
if(VERBS)
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE top RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
  endif()
  string(REGEX REPLACE ".*\nVerbs:\n" "" verb_lines "${top}")
  string(REGEX MATCHALL "(^|\n)  [a-z][a-z-]*" verb_names "${verb_lines}")
  set(generated "[VERBS]\n")
  foreach(v IN LISTS verb_names)
    string(STRIP "${v}" v)
    if(v STREQUAL "help" OR v STREQUAL "version")
      continue()
    endif()
    execute_process(COMMAND "${PROGRAM}" ${v} --help OUTPUT_VARIABLE verb_help RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${v} --help failed")
    endif()
    string(STRIP "${verb_help}" verb_help)
    _as_roff("${verb_help}" roff)
    string(APPEND generated ".SS ${v}\n${roff}")
  endforeach()
endif()
file(WRITE "${OUTPUT}.h2m" "${generated}\n${include_text}")
execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${SUMMARY}" "--include=${OUTPUT}.h2m"
                        "--output=${OUTPUT}" "${PROGRAM}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
# Installed compressed, as Debian's manual pages are; -n keeps the archive
# free of the time of the build.
execute_process(COMMAND gzip -9nf "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUTPUT}")
endif()
