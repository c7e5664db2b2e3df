# Debian's MuPDF 1.21 ships only a static library; its mupdf.pc is stale,
# so take the static link line from it and add harfbuzz by hand.
pkg_check_modules(MUPDF_PC REQUIRED mupdf)
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
  OUTPUT_VARIABLE MUPDF_STATIC_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(MUPDF_STATIC_LIBS UNIX_COMMAND "${MUPDF_STATIC_LIBS}")
add_library(velmoran_mupdf INTERFACE)
target_include_directories(velmoran_mupdf INTERFACE ${MUPDF_PC_INCLUDE_DIRS})
target_link_libraries(velmoran_mupdf INTERFACE ${MUPDF_STATIC_LIBS} -lharfbuzz -lpthread)
add_library(velmoran::mupdf ALIAS velmoran_mupdf)
