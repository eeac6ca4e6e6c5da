# Where `cmake --install` puts the programs and their files. Linux: the usual tree under the
# prefix (bin/, share/lacquer/sample, share/doc/lacquer, ...). Windows: one folder that the user
# unpacks anywhere, the programs at its top and the sample beside them. The programs find their
# sample relative to their own file in both (no build paths are compiled in).
include(GNUInstallDirs)
if(WIN32)
  set(LACQUER_INSTALL_BIN .)
  set(LACQUER_INSTALL_SAMPLE sample)
  set(LACQUER_INSTALL_DOC .)
else()
  set(LACQUER_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
  set(LACQUER_INSTALL_SAMPLE ${CMAKE_INSTALL_DATADIR}/lacquer/sample)
  set(LACQUER_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/lacquer)
endif()
