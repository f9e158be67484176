# tavno_windows_manifest(<target>): on Windows, the program's manifest (UTF-8 as the code page
# of narrow strings, paths among them; Windows 10 and 11) goes into the executable. The tests get
# it too, so that they see file names as the program does. MSVC's linker embeds a .manifest
# source; MinGW's does not, and takes it as a resource instead.
function(tavno_windows_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(folder ${PROJECT_SOURCE_DIR}/cmake/windows)
  if(MINGW)
    target_sources(${target} PRIVATE ${folder}/tavno-automation.rc)
    set_property(SOURCE ${folder}/tavno-automation.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${folder}/tavno-automation.manifest)
  else()
    target_sources(${target} PRIVATE ${folder}/tavno-automation.manifest)
  endif()
endfunction()
