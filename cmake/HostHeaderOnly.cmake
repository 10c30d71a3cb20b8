# tb_host_header_only(<var> <subdir> <header>)
#
# Finds a header-only library of the build machine (e.g. nlohmann/json.hpp in
# /usr/include) and sets <var> to an include directory that offers it. Natively
# that is the directory found. In a cross build the host's /usr/include must
# never reach the cross compiler (its C library headers would shadow the
# target's), so the library's own folder <subdir> is linked into a directory
# of the build tree that holds nothing else.
function(tb_host_header_only var subdir header)
  find_path(TB_HOST_${subdir}_INCLUDE ${subdir}/${header} PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(dir ${TB_HOST_${subdir}_INCLUDE})
  if(CMAKE_CROSSCOMPILING)
    set(stage ${CMAKE_BINARY_DIR}/host-headers/${subdir})
    file(MAKE_DIRECTORY ${stage})
    if(NOT EXISTS ${stage}/${subdir})
      file(CREATE_LINK ${dir}/${subdir} ${stage}/${subdir} SYMBOLIC)
    endif()
    set(dir ${stage})
  endif()
  set(${var} ${dir} PARENT_SCOPE)
endfunction()
