# The Windows program's resources (icon, version information, application manifest) and its
# two packages, a portable zip and a per-user installer:
#   cmake --build build-win --target package-windows
find_program(ICOTOOL icotool REQUIRED)
find_program(MAKENSIS makensis REQUIRED)

# The icon at 16, 32 and 48 pixels as bitmaps, and at 256 as PNG, as Windows stores it.
set(TORVIMO_ICON ${PROJECT_BINARY_DIR}/res/torvimo.ico)
set(icon_dir ${PROJECT_SOURCE_DIR}/res/icons)
add_custom_command(OUTPUT ${TORVIMO_ICON}
    COMMAND ${ICOTOOL} --create --output=${TORVIMO_ICON}
            ${icon_dir}/torvimo-16.png ${icon_dir}/torvimo-32.png ${icon_dir}/torvimo-48.png
            --raw=${icon_dir}/torvimo-256.png
    DEPENDS ${icon_dir}/torvimo-16.png ${icon_dir}/torvimo-32.png ${icon_dir}/torvimo-48.png
            ${icon_dir}/torvimo-256.png
    VERBATIM)
add_custom_target(torvimo_icon DEPENDS ${TORVIMO_ICON})

set(TORVIMO_MANIFEST ${PROJECT_SOURCE_DIR}/res/windows/torvimo.manifest)
set(TORVIMO_RC ${PROJECT_BINARY_DIR}/res/torvimo.rc)
configure_file(res/windows/torvimo.rc.in ${TORVIMO_RC} @ONLY)

if(NOT TARGET torvimo)
    return()
endif()

target_sources(torvimo PRIVATE ${TORVIMO_RC})
set_source_files_properties(${TORVIMO_RC} TARGET_DIRECTORY torvimo
    PROPERTIES OBJECT_DEPENDS "${TORVIMO_ICON};${TORVIMO_MANIFEST}")
add_dependencies(torvimo torvimo_icon)
set_target_properties(torvimo PROPERTIES WIN32_EXECUTABLE ON)

# Both packages hold the same files: the stripped program, the README and, where the source
# has one, the licence.
set(package_name torvimo-${PROJECT_VERSION}-win64)
set(stage ${PROJECT_BINARY_DIR}/package/${package_name})
set(TORVIMO_ZIP ${PROJECT_BINARY_DIR}/${package_name}.zip)
set(TORVIMO_SETUP ${PROJECT_BINARY_DIR}/${package_name}-setup.exe)
set(documents COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${stage}/README.md)
set(nsis_defines -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DICON=${TORVIMO_ICON}
    -DOUTFILE=${TORVIMO_SETUP})
set(package_depends torvimo ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/res/windows/installer.nsi ${TORVIMO_ICON})
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    list(APPEND documents
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)
    list(APPEND nsis_defines -DLICENSE)
    list(APPEND package_depends ${PROJECT_SOURCE_DIR}/LICENSE)
endif()

add_custom_command(OUTPUT ${TORVIMO_ZIP} ${TORVIMO_SETUP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${TORVIMO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_STRIP} -o ${stage}/torvimo.exe $<TARGET_FILE:torvimo>
    ${documents}
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E tar cf ${TORVIMO_ZIP} --format=zip ${package_name}
    COMMAND ${MAKENSIS} -V2 ${nsis_defines} ${PROJECT_SOURCE_DIR}/res/windows/installer.nsi
    DEPENDS ${package_depends}
    COMMENT "Packing ${package_name}.zip and ${package_name}-setup.exe"
    VERBATIM)
add_custom_target(package-windows DEPENDS ${TORVIMO_ZIP} ${TORVIMO_SETUP})
