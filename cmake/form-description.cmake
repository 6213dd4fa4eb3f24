# Window descriptions compiled by the build: cmake/form_description.py checks a form's JSON
# text and turns it into the constant data of its class, a source of the target.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TORVIMO_FORM_CONVERTER ${CMAKE_CURRENT_LIST_DIR}/form_description.py)

#   torvimo_form_description(TARGET DESCRIPTION json HEADER header)
# HEADER declares the class the description names, with its components and handlers.
function(torvimo_form_description target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;HEADER" "")
    get_filename_component(name ${arg_DESCRIPTION} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_description.cpp)
    add_custom_command(OUTPUT ${output}
        COMMAND ${Python3_EXECUTABLE} ${TORVIMO_FORM_CONVERTER} ${arg_DESCRIPTION} ${output}
                --header ${arg_HEADER}
        DEPENDS ${arg_DESCRIPTION} ${TORVIMO_FORM_CONVERTER}
        COMMENT "Compiling the window description ${arg_DESCRIPTION}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
