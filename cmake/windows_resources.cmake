# The application manifest and the version information (src/windows/) of the
# Windows executable. Included from the top directory on WIN32 only.
enable_language(RC)

function(accbridge_windows_resources target)
  # VERSIONINFO takes four numbers; the project's version may give fewer.
  set(numbers "${PROJECT_VERSION_MAJOR}" "${PROJECT_VERSION_MINOR}"
      "${PROJECT_VERSION_PATCH}" "${PROJECT_VERSION_TWEAK}")
  set(ACCBRIDGE_RC_VERSION "")
  foreach(number IN LISTS numbers)
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND ACCBRIDGE_RC_VERSION ${number})
  endforeach()
  list(JOIN ACCBRIDGE_RC_VERSION "," ACCBRIDGE_RC_VERSION)
  set(ACCBRIDGE_MANIFEST_FILE "${PROJECT_SOURCE_DIR}/src/windows/accbridge.exe.manifest")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/accbridge.rc")
  configure_file("${PROJECT_SOURCE_DIR}/src/windows/accbridge.rc.in" "${rc}" @ONLY)
  # The resource compiler reads the manifest itself; a change to it must
  # rebuild the resources too.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ACCBRIDGE_MANIFEST_FILE}")
  target_sources(${target} PRIVATE "${rc}")
endfunction()
