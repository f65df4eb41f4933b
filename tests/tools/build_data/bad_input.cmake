# Each builder is given one bad source; it must fail naming the file and the
# line, and the good file already in the output directory must stay as it was.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# output | what the message must name | the command, arguments joined with "|"
set(cases
  "bad_driver.drv|bad_driver.def|${TOOLS}/hx_drivers|${WORK}|${FIXTURES}/bad_driver.def"
  "bad_field.drv|bad_field.def:3|${TOOLS}/hx_drivers|${WORK}|${FIXTURES}/bad_field.def"
  "tolerate.dic|bad_tolerate.dic:3|${TOOLS}/hx_textdata|${WORK}|${FIXTURES}/bad_tolerate.dic|${FIXTURES}/bad_super.vga"
  "SUPER.VGA|bad_super.vga:3|${TOOLS}/hx_textdata|${WORK}|${FIXTURES}/../../../../data/tolerate.dic|${FIXTURES}/bad_super.vga"
  "CCLIB.16|bad_unifont.hex:2|${TOOLS}/hx_font16|${WORK}|${FIXTURES}/bad_unifont.hex|/nonexistent|/nonexistent"
  "korinpy.dic|surnames.txt:2|${TOOLS}/hx_pinyin|${WORK}|${UNIHAN}|${RIME}|${FIXTURES}/bad_words"
  "hxinputB.dic|blocked_words.txt:2|${TOOLS}/hx_tables|${WORK}|${UNIHAN}|${RIME}|${FIXTURES}/bad_words")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 output)
  list(GET parts 1 where)
  list(SUBLIST parts 2 -1 args)
  file(WRITE ${WORK}/${output} "good old file")
  execute_process(COMMAND ${args} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${args} accepted bad input")
  endif()
  string(FIND "${err}" "${where}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "message does not name ${where}: ${err}")
  endif()
  file(READ ${WORK}/${output} kept)
  if(NOT kept STREQUAL "good old file")
    message(FATAL_ERROR "${output} was overwritten after bad input")
  endif()
  file(GLOB leftovers ${WORK}/*.tmp*)
  if(leftovers)
    message(FATAL_ERROR "temporary files left behind: ${leftovers}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
