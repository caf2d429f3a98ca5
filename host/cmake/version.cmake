# The program's version and publisher, read from the interface's descriptors: the About screen,
# `kovali --version`, kovali.exe's version resource and the installer all show the same.
set(KOVALI_RACINE ${CMAKE_CURRENT_LIST_DIR}/../..)
file(STRINGS ${KOVALI_RACINE}/interface/descripteur.ts ligne REGEX "^  version: '[0-9]+\\.[0-9]+\\.[0-9]+',")
string(REGEX REPLACE ".*'([0-9.]+)'.*" "\\1" KOVALI_VERSION "${ligne}")
file(STRINGS ${KOVALI_RACINE}/interface/documents/editeur.ts ligne REGEX "^  nom: '[^']+',")
string(REGEX REPLACE ".*'([^']+)'.*" "\\1" KOVALI_EDITEUR "${ligne}")
if(NOT KOVALI_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$" OR KOVALI_EDITEUR STREQUAL "")
  message(FATAL_ERROR "version or publisher not found in interface/descripteur.ts and interface/documents/editeur.ts")
endif()
set(KOVALI_PRODUIT "KOVALI Moziba Pro")
# Both descriptors are read again when they change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${KOVALI_RACINE}/interface/descripteur.ts ${KOVALI_RACINE}/interface/documents/editeur.ts)
