# The colour check: the source tree passes, and a colour written into a widget outside the theme
# module is found and named by file and line.
execute_process(COMMAND sh ${SCRIPT} ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "colours written outside the theme module:\n${out}")
endif()

set(dir ${CMAKE_CURRENT_BINARY_DIR}/colour-check-tree)
file(REMOVE_RECURSE ${dir})
file(WRITE ${dir}/ui/theme/Palette.cpp "QColor accent = QColor::fromRgba(0xFF7948EA);\n")
file(WRITE ${dir}/ui/notes/Clean.cpp "p.setPen(Theme::palette().text);\nint mask = 0xFF; // one byte\n")
file(WRITE ${dir}/core/model/Record.h "int64_t bgColor = 0xFFFFFF; // a stored field, not a display colour\n")
foreach(line IN ITEMS
        "p.setBrush(QColor(0x2E, 0xA0, 0x4E));"
        "setStyleSheet(\"QLabel { color: #70787F; }\");"
        "setStyleSheet(\"QDialog { background: white; }\");"
        "p.setPen(Qt::white);"
        "line->setStyleSheet(\"background: rgba(0, 0, 0, 20);\");"
        "static constexpr QRgb accent = 0xFF7948EA;")
  file(WRITE ${dir}/ui/notes/Painted.cpp "// a widget\n${line}\n")
  execute_process(COMMAND sh ${SCRIPT} ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 1 OR NOT out MATCHES "ui/notes/Painted.cpp:2:")
    message(FATAL_ERROR "the colour check missed '${line}' (exit ${rc}):\n${out}")
  endif()
  if(out MATCHES "Palette.cpp|Clean.cpp|Record.h")
    message(FATAL_ERROR "the colour check named a file without a stray colour:\n${out}")
  endif()
endforeach()
