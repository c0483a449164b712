# libpq on Windows: Debian's postgresql-15 source built with mingw-w64 by
# scripts/build-libpq-windows into a cache outside the clone, which the toolchain file names to
# FindPostgreSQL. Its DLL is copied beside the programs in the build's bin folder (the programs and
# the tests run from there) and installed with them (packaging/windows).
find_package(PostgreSQL REQUIRED)
get_filename_component(ZE_LIBPQ_LIB_DIR ${PostgreSQL_LIBRARY} DIRECTORY)
set(ZE_LIBPQ_DLL ${ZE_LIBPQ_LIB_DIR}/libpq.dll)
if(NOT EXISTS ${ZE_LIBPQ_DLL})
    message(FATAL_ERROR "libpq for Windows: no libpq.dll beside ${PostgreSQL_LIBRARY} "
                        "(scripts/build-libpq-windows builds it)")
endif()
add_custom_target(ze_libpq_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZE_PROGRAM_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZE_LIBPQ_DLL} ${ZE_PROGRAM_DIR}
    VERBATIM)
