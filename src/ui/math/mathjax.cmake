# The formula typesetter of the preview: the ES5 builds of the npm package mathjax-full (installed
# into the build tree by scripts/setup.sh, or here at configure time), joined with our prelude and
# glue into one ES module, compiled ahead of time by qmlcachegen and linked into orvalen_ui.
find_package(Qt6 6.4 REQUIRED COMPONENTS Qml)

set(ORVALEN_NPM_DIR ${CMAKE_BINARY_DIR}/_npm CACHE PATH "Folder the npm packages of the build are installed in")
set(mathjax_js ${CMAKE_CURRENT_SOURCE_DIR}/math/js)
set(mathjax_dir ${ORVALEN_NPM_DIR}/node_modules/mathjax-full)
if(NOT EXISTS ${mathjax_dir}/es5/core.js)
  find_program(ORVALEN_NPM npm)
  if(NOT ORVALEN_NPM)
    message(FATAL_ERROR "mathjax-full is not in ${ORVALEN_NPM_DIR} and npm is missing: run scripts/setup.sh")
  endif()
  message(STATUS "Installing mathjax-full into ${ORVALEN_NPM_DIR}")
  file(COPY ${mathjax_js}/package.json ${mathjax_js}/package-lock.json DESTINATION ${ORVALEN_NPM_DIR})
  execute_process(COMMAND ${ORVALEN_NPM} ci --no-audit --no-fund --prefix ${ORVALEN_NPM_DIR}
                  RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS ${mathjax_dir}/es5/core.js)
    message(FATAL_ERROR "npm could not install mathjax-full into ${ORVALEN_NPM_DIR}")
  endif()
endif()

set(mathjax_parts
  ${mathjax_js}/prelude.js
  ${mathjax_dir}/es5/loader.js
  ${mathjax_dir}/es5/core.js
  ${mathjax_dir}/es5/adaptors/liteDOM.js
  ${mathjax_dir}/es5/input/tex-full.js
  ${mathjax_dir}/es5/output/svg.js
  ${mathjax_dir}/es5/output/svg/fonts/tex.js
  ${mathjax_js}/glue.js)
set(mathjax_bundle ${CMAKE_CURRENT_BINARY_DIR}/math/tex-svg.mjs)
add_custom_command(OUTPUT ${mathjax_bundle}
  COMMAND ${CMAKE_COMMAND} "-DOUT=${mathjax_bundle}" "-DFILES=${mathjax_parts}" -P ${CMAKE_CURRENT_SOURCE_DIR}/math/join.cmake
  DEPENDS ${mathjax_parts} ${CMAKE_CURRENT_SOURCE_DIR}/math/join.cmake
  COMMENT "Joining the formula typesetter into tex-svg.mjs" VERBATIM)
set_source_files_properties(${mathjax_bundle} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS tex-svg.mjs)

# Reached as ":/orvalen/Orvalen/Math/tex-svg.mjs".
qt_add_library(orvalen_mathjax STATIC)
qt_add_qml_module(orvalen_mathjax URI Orvalen.Math VERSION 1.0 RESOURCE_PREFIX /orvalen NO_PLUGIN
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/math/Orvalen/Math
  QML_FILES ${mathjax_bundle})
target_link_libraries(orvalen_ui PUBLIC Qt6::Qml orvalen_mathjax)
