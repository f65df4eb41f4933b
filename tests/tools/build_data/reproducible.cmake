# Runs every builder twice, into WORK/a and WORK/b, and compares the files.
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  set(out ${WORK}/${run})
  file(MAKE_DIRECTORY ${out})
  # Arguments are joined with "^" so that each command stays one list item.
  file(GLOB defs ${SOURCE}/data/drivers/*.def)
  string(REPLACE ";" "^" defs "${defs}")
  set(commands
    "${TOOLS}/hx_font16^${out}^${UNIFONT}^${UNIHAN}/Unihan_Variants.txt.bz2^${PSF}"
    "${TOOLS}/hx_font24^${out}^${UMING}^${UNIHAN}/Unihan_Variants.txt.bz2^${LATIN}^${UNIFONT}"
    "${TOOLS}/hx_pinyin^${out}^${UNIHAN}^${RIME}^${SOURCE}/data"
    "${TOOLS}/hx_tables^${out}^${UNIHAN}^${RIME}^${SOURCE}/data"
    "${TOOLS}/hx_textdata^${out}^${SOURCE}/data/tolerate.dic^${SOURCE}/data/SUPER.VGA"
    "${TOOLS}/hx_drivers^${out}^${defs}")
  foreach(cmd ${commands})
    string(REPLACE "^" " " shown "${cmd}")
    string(REPLACE "^" ";" args "${cmd}")
    execute_process(COMMAND ${args} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "builder failed (${rc}): ${shown}")
    endif()
  endforeach()
endforeach()
file(GLOB files RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH files count)
if(count LESS 20)
  message(FATAL_ERROR "only ${count} files were built: ${files}")
endif()
foreach(f ${files})
  file(SHA256 ${WORK}/a/${f} ha)
  file(SHA256 ${WORK}/b/${f} hb)
  if(NOT ha STREQUAL hb)
    message(FATAL_ERROR "${f} differs between two builds")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
