# The Windows installer (packaging/windows/zindra-mipo.nsi), made with NSIS's makensis where it
# is found: Debian's nsis for the cross build, NSIS itself on a Windows machine.
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "makensis not found: no Windows installer")
  return()
endif()
set(MIPO_INSTALLER ${PROJECT_BINARY_DIR}/zindra-mipo-${PROJECT_VERSION}-setup.exe)
set(MIPO_INSTALLER_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/zindra-mipo.nsi)
add_custom_command(OUTPUT ${MIPO_INSTALLER}
  COMMAND ${MAKENSIS} -V2 -DPROGRAM=$<TARGET_FILE:zindra-mipo> -DVERSION=${PROJECT_VERSION}
    -DOUTFILE=${MIPO_INSTALLER} ${MIPO_INSTALLER_SCRIPT}
  DEPENDS zindra-mipo ${MIPO_INSTALLER_SCRIPT}
  COMMENT "Making the Windows installer"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${MIPO_INSTALLER})
