# One set of warnings for every target of the project.
function(kalvinor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align)
  if(KALVINOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
