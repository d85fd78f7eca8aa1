# Everything of the program folder goes flat into the install prefix.
set(TALIRON_INSTALL_DIR ".")

function(taliron_install_exe target)
  install(TARGETS ${target} RUNTIME DESTINATION ${TALIRON_INSTALL_DIR}
          LIBRARY DESTINATION ${TALIRON_INSTALL_DIR})
endfunction()
