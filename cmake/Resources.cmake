# resources/ of the source tree plus Debian's face cascades, copied beside the programs.
set(VELMORAN_CASCADE_DIR /usr/share/opencv4/haarcascades)
set(VELMORAN_CASCADES
  haarcascade_frontalface_alt2.xml
  haarcascade_frontalface_alt.xml
  haarcascade_frontalface_default.xml)
set(_resource_outputs)
file(GLOB _resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
foreach(_file IN LISTS _resource_files)
  get_filename_component(_name ${_file} NAME)
  add_custom_command(OUTPUT ${VELMORAN_RESOURCE_DIR}/${_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${VELMORAN_RESOURCE_DIR}/${_name}
    DEPENDS ${_file})
  list(APPEND _resource_outputs ${VELMORAN_RESOURCE_DIR}/${_name})
endforeach()
foreach(_name IN LISTS VELMORAN_CASCADES)
  if(NOT EXISTS ${VELMORAN_CASCADE_DIR}/${_name})
    message(FATAL_ERROR "Missing ${VELMORAN_CASCADE_DIR}/${_name} (install opencv-data)")
  endif()
  add_custom_command(OUTPUT ${VELMORAN_RESOURCE_DIR}/${_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORAN_CASCADE_DIR}/${_name} ${VELMORAN_RESOURCE_DIR}/${_name}
    DEPENDS ${VELMORAN_CASCADE_DIR}/${_name})
  list(APPEND _resource_outputs ${VELMORAN_RESOURCE_DIR}/${_name})
endforeach()
add_custom_target(velmoran_resources ALL DEPENDS ${_resource_outputs})
