# d88_find_static(INCLUDE_VAR LIBRARY_VAR HEADER LIBRARY WHAT PACKAGE): finds
# HEADER and the static library LIBRARY (libNAME.a) of a library the programs
# link in whole, into the cache variables INCLUDE_VAR and LIBRARY_VAR; stops
# the configuration, naming the Debian package that gives them, when either
# is missing.
function(d88_find_static include_var library_var header library what package)
  find_path(${include_var} ${header})
  find_library(${library_var} NAMES ${library})
  if(NOT ${include_var} OR NOT ${library_var})
    message(FATAL_ERROR "${header} and the static library ${library} are needed for ${what} "
                        "(Debian: apt-get install ${package}); found: ${${include_var}}, ${${library_var}}")
  endif()
endfunction()
