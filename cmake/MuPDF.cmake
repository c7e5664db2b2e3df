# Debian's MuPDF 1.21 ships only static archives; its mupdf.pc is stale,
# so take the static link line from it and add harfbuzz by hand.
# The archives go whole into one shared library of our own: MuPDF's built-in
# fonts (about 40 MB) then live once on disk, not in every program and test.
pkg_check_modules(MUPDF_PC REQUIRED mupdf)

# mupdf/mupdf_store.cpp replaces MuPDF internals of the 1.21 series: stop on any other.
find_file(MUPDF_VERSION_H mupdf/fitz/version.h HINTS ${MUPDF_PC_INCLUDE_DIRS} REQUIRED)
file(STRINGS ${MUPDF_VERSION_H} MUPDF_VERSION_LINE REGEX "^#define FZ_VERSION \"")
string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" MUPDF_VERSION "${MUPDF_VERSION_LINE}")
if(NOT MUPDF_VERSION MATCHES "^1\\.21(\\.|$)")
  message(FATAL_ERROR "MuPDF ${MUPDF_VERSION} found (${MUPDF_VERSION_H}); this build needs the 1.21 series, "
                      "whose store internals mupdf/mupdf_store.cpp replaces.")
endif()
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
  OUTPUT_VARIABLE MUPDF_STATIC_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(MUPDF_STATIC_LIBS UNIX_COMMAND "${MUPDF_STATIC_LIBS}")
list(REMOVE_ITEM MUPDF_STATIC_LIBS -lmupdf -lmupdf-third)
find_library(MUPDF_ARCHIVE NAMES libmupdf.a HINTS ${MUPDF_PC_LIBRARY_DIRS} REQUIRED)
find_library(MUPDF_THIRD_ARCHIVE NAMES libmupdf-third.a HINTS ${MUPDF_PC_LIBRARY_DIRS} REQUIRED)

add_library(velmoran_mupdf SHARED ${CMAKE_CURRENT_LIST_DIR}/mupdf_library.c)
set_target_properties(velmoran_mupdf PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
target_include_directories(velmoran_mupdf PUBLIC ${MUPDF_PC_INCLUDE_DIRS})
target_link_libraries(velmoran_mupdf
  PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${MUPDF_ARCHIVE},${MUPDF_THIRD_ARCHIVE}>"
          ${MUPDF_STATIC_LIBS} -lharfbuzz -lpthread)
add_library(velmoran::mupdf ALIAS velmoran_mupdf)
