# The desktop entry and the AppStream metadata: valid by desktop-file-validate and appstreamcli (without
# the network), one id for both, and the entry starts the binary the package installs.
set(id io.orvalen.Orvalen)
execute_process(COMMAND desktop-file-validate ${DESKTOP_DIR}/${id}.desktop RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error:")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${DESKTOP_DIR}/${id}.metainfo.xml RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
file(READ ${DESKTOP_DIR}/${id}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<id>${id}</id>" OR NOT metainfo MATCHES "desktop-id\">${id}.desktop<")
  message(FATAL_ERROR "the metadata does not name the id ${id} and its desktop entry")
endif()
file(STRINGS ${DESKTOP_DIR}/${id}.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=orvalen")
  message(FATAL_ERROR "the desktop entry starts \"${exec}\", not orvalen")
endif()
