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

# Both packages hold the same files: the stripped program, and for the Windows player a
# README.txt and, where the source has one, the licence as LICENSE.txt, both with Windows
# line endings.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(package_name torvimo-${PROJECT_VERSION}-win64)
set(stage ${PROJECT_BINARY_DIR}/package/${package_name})
set(TORVIMO_ZIP ${PROJECT_BINARY_DIR}/${package_name}.zip)
set(TORVIMO_SETUP ${PROJECT_BINARY_DIR}/${package_name}-setup.exe)
set(documents_dir ${PROJECT_BINARY_DIR}/res/windows)
set(VERSION ${PROJECT_VERSION})
configure_file(res/windows/README.txt ${documents_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
set(documents ${documents_dir}/README.txt)
set(TORVIMO_UNINSTALLER ${PROJECT_BINARY_DIR}/package/uninstall.exe)
set(nsis_defines -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DICON=${TORVIMO_ICON}
    -DUNINSTALLER=${TORVIMO_UNINSTALLER} -DOUTFILE=${TORVIMO_SETUP})
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    configure_file(LICENSE ${documents_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    list(APPEND documents ${documents_dir}/LICENSE.txt)
    list(APPEND nsis_defines -DLICENSE)
endif()

# Every entry of the zip carries the same time: SOURCE_DATE_EPOCH where the build is given
# one, else the date of the release in the change log.
set(changelog -)
set(changelog_depends)
foreach(candidate debian/changelog packaging/changelog)
    if(changelog STREQUAL "-" AND EXISTS ${PROJECT_SOURCE_DIR}/${candidate})
        set(changelog ${PROJECT_SOURCE_DIR}/${candidate})
        set(changelog_depends ${changelog})
    endif()
endforeach()

# The uninstaller, a program of its own that the installer carries.
set(nsis_common ${PROJECT_SOURCE_DIR}/res/windows/common.nsh)
add_custom_command(OUTPUT ${TORVIMO_UNINSTALLER}
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DICON=${TORVIMO_ICON} -DOUTFILE=${TORVIMO_UNINSTALLER}
            ${PROJECT_SOURCE_DIR}/res/windows/uninstaller.nsi
    DEPENDS ${PROJECT_SOURCE_DIR}/res/windows/uninstaller.nsi ${nsis_common} ${TORVIMO_ICON}
    COMMENT "Building the uninstaller"
    VERBATIM)

add_custom_command(OUTPUT ${TORVIMO_ZIP} ${TORVIMO_SETUP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${TORVIMO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    # strip writes the time into the program's header, unless told the time of the sources;
    # no time at all, as the linker leaves it.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_STRIP} -o ${stage}/torvimo.exe $<TARGET_FILE:torvimo>
    COMMAND ${CMAKE_COMMAND} -E copy ${documents} ${stage}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/windows-zip.py ${TORVIMO_ZIP}
            ${package_name} ${changelog} ${stage}/torvimo.exe ${documents}
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${nsis_defines}
            ${PROJECT_SOURCE_DIR}/res/windows/installer.nsi
    DEPENDS torvimo ${documents} ${PROJECT_SOURCE_DIR}/res/windows/installer.nsi
            ${nsis_common} ${TORVIMO_UNINSTALLER}
            ${PROJECT_SOURCE_DIR}/cmake/windows-zip.py ${TORVIMO_ICON}
            ${changelog_depends}
    COMMENT "Packing ${package_name}.zip and ${package_name}-setup.exe"
    VERBATIM)
add_custom_target(package-windows DEPENDS ${TORVIMO_ZIP} ${TORVIMO_SETUP})
