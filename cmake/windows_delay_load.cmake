# Delay-loaded system DLLs of the Windows executable. Included from the top
# directory on WIN32 only.
#
# Windows looks for a DLL that is not one of its KnownDLLs in the .exe's own
# folder before System32. A load-time import of such a DLL would run whatever
# file of that name someone placed beside accbridge.exe. Their functions are
# therefore bound through delay-import libraries: the DLL is loaded at the
# first call, after main has limited the search to System32
# (src/platform/system/library_search_win32.cpp).

# Makes a delay-import library for each system DLL named (winhttp, bcrypt,
# ...) from MinGW-w64's own import library of it, as the imported target
# accbridge_delay_<name>. They are made when CMake configures: the import
# libraries they come from do not change between builds.
function(accbridge_delay_import_libraries)
  set(dlltool "${CMAKE_DLLTOOL}")
  if(NOT dlltool)
    find_program(dlltool NAMES ${MINGW_TRIPLET}-dlltool dlltool REQUIRED)
  endif()
  set(folder "${CMAKE_BINARY_DIR}/delay_import")
  file(MAKE_DIRECTORY "${folder}")
  foreach(name IN LISTS ARGN)
    find_library(ACCBRIDGE_IMPORT_LIBRARY_${name} NAMES ${name} REQUIRED NO_CACHE)
    execute_process(
      COMMAND "${CMAKE_NM}" -g --defined-only "${ACCBRIDGE_IMPORT_LIBRARY_${name}}"
      OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Each function of the DLL has its import pointer, __imp_<function>.
    string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?$]+" pointers "${symbols}")
    list(REMOVE_DUPLICATES pointers)
    list(TRANSFORM pointers REPLACE "^__imp_" "  ")
    list(JOIN pointers "\n" exports)
    set(definition "${folder}/${name}.def")
    file(WRITE "${definition}" "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
    set(library "${folder}/lib${name}_delay.a")
    execute_process(
      COMMAND "${dlltool}" --input-def "${definition}" --output-delaylib "${library}"
      COMMAND_ERROR_IS_FATAL ANY)
    add_library(accbridge_delay_${name} STATIC IMPORTED)
    set_target_properties(accbridge_delay_${name} PROPERTIES IMPORTED_LOCATION "${library}")
  endforeach()
endfunction()

# Links `target`'s users to the delay-import libraries in place of the
# import libraries of the DLLs named, which `target` (libcurl) lists itself.
function(accbridge_delay_load_dependencies target)
  get_target_property(dependencies ${target} INTERFACE_LINK_LIBRARIES)
  foreach(name IN LISTS ARGN)
    list(TRANSFORM dependencies REPLACE "^${name}$" "accbridge_delay_${name}")
    list(TRANSFORM dependencies REPLACE "^\\$<LINK_ONLY:${name}>$"
         "$<LINK_ONLY:accbridge_delay_${name}>")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${dependencies}")
endfunction()
