# The Windows build (cross-compiled): kovali.exe, self-contained (static C++ runtime, interface
# embedded), and the host tests that do not need a Linux kernel, run under Wine.
set(KOVALI_GENERATEUR "" CACHE FILEPATH "the natively built kovali_generer_actifs")
if(NOT EXISTS "${KOVALI_GENERATEUR}")
  message(FATAL_ERROR "KOVALI_GENERATEUR must name the native kovali_generer_actifs (make host builds it)")
endif()

# Header-only JSON from the build machine, without exposing the rest of /usr/include.
set(KOVALI_INCLUSIONS ${CMAKE_CURRENT_BINARY_DIR}/inclusions)
file(MAKE_DIRECTORY ${KOVALI_INCLUSIONS})
file(CREATE_LINK /usr/include/nlohmann ${KOVALI_INCLUSIONS}/nlohmann SYMBOLIC)

# No Brotli library exists for this target: the bodies are embedded uncompressed, from a side
# file that the assembler includes.
add_custom_command(
  OUTPUT ${KOVALI_TABLE_ACTIFS} ${KOVALI_TABLE_ACTIFS}.bin
  COMMAND ${KOVALI_GENERATEUR} ${KOVALI_DOSSIER_INTERFACE} ${KOVALI_TABLE_ACTIFS}
          ${CMAKE_CURRENT_BINARY_DIR}/interface_embarquee_tailles.json --sans-compression
  DEPENDS ${KOVALI_GENERATEUR} ${KOVALI_FICHIERS_INTERFACE}
  COMMENT "Embedding the built interface into kovali.exe"
  VERBATIM)

# Unicode Win32 calls only; the whole C and C++ runtime linked in, so kovali.exe needs no DLL.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 KOVALI_ACTIFS_BRUTS)
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC 12 reports "text" + string concatenations as overlapping copies (GCC bug 105329) when
# building for this target, in whichever file inlines them: that one warning is no error here.
add_compile_options(-Wno-restrict)
set(CMAKE_THREAD_PREFER_PTHREAD ON)
find_package(Threads REQUIRED)
# Debian's libz-mingw-w64-dev: the static library, so that kovali.exe needs no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

kovali_core_et_navigateur()
set_source_files_properties(${KOVALI_TABLE_ACTIFS} PROPERTIES OBJECT_DEPENDS ${KOVALI_TABLE_ACTIFS}.bin)
target_include_directories(kovali_core SYSTEM PUBLIC ${KOVALI_INCLUSIONS})
target_link_libraries(kovali_core PUBLIC Threads::Threads ZLIB::ZLIB ws2_32 bcrypt shell32)

set(KOVALI_SORTIE "${CMAKE_CURRENT_SOURCE_DIR}/../build/windows" CACHE PATH "where kovali.exe goes")

# The program's icon, drawn from the logo at the sizes Explorer asks for (256 stored as PNG).
enable_language(RC)
set(KOVALI_LOGO ${CMAKE_CURRENT_SOURCE_DIR}/../interface/assets/logos/application.svg)
set(KOVALI_ICONE ${CMAKE_CURRENT_BINARY_DIR}/kovali.ico)
set(images_icone)
foreach(taille 16 24 32 48 64 256)
  set(image ${CMAKE_CURRENT_BINARY_DIR}/icone-${taille}.png)
  add_custom_command(OUTPUT ${image} COMMAND rsvg-convert -w ${taille} -h ${taille} -o ${image} ${KOVALI_LOGO}
    DEPENDS ${KOVALI_LOGO} VERBATIM)
  list(APPEND images_icone ${image})
endforeach()
list(POP_BACK images_icone image_256)
add_custom_command(OUTPUT ${KOVALI_ICONE} COMMAND icotool -c -o ${KOVALI_ICONE} ${images_icone} -r ${image_256}
  DEPENDS ${images_icone} ${image_256} COMMENT "Drawing kovali.ico from the logo" VERBATIM)
string(REPLACE "." "," KOVALI_VERSION_VIRGULES "${KOVALI_VERSION},0")
configure_file(window/windows/kovali.rc.in ${CMAKE_CURRENT_BINARY_DIR}/kovali.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kovali.rc PROPERTIES OBJECT_DEPENDS ${KOVALI_ICONE})
# What the installer shows of the same program.
file(WRITE ${KOVALI_SORTIE}/kovali-version.nsh
  "!ifndef VERSION\n!define VERSION \"${KOVALI_VERSION}\"\n!endif\n"
  "!define EDITEUR \"${KOVALI_EDITEUR}\"\n!define ICONE \"${KOVALI_ICONE}\"\n")

add_executable(kovali src/main.cpp window/windows/fenetre_edge.cpp ${CMAKE_CURRENT_BINARY_DIR}/kovali.rc)
target_compile_definitions(kovali PRIVATE KOVALI_VERSION="${KOVALI_VERSION}")
# A windowed program: no console opens beside the browser's window (--console asks for one).
set_target_properties(kovali PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_libraries(kovali PRIVATE kovali_navigateur)
set_target_properties(kovali PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KOVALI_SORTIE})

# GoogleTest from Debian's sources, built with the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Test code only, unoptimized: it costs the most to optimize and gains nothing from it.
target_compile_options(gtest PRIVATE -Wno-error -O0)
target_compile_options(gtest_main PRIVATE -Wno-error -O0)

# The tests that need no Linux-only interface: the rest spawn processes, set POSIX variables or
# read Brotli bodies.
set(KOVALI_TESTS_WINDOWS
  base64_test.cpp boucle_evenements_test.cpp nettoyer_nom_test.cpp table_commandes_test.cpp plateforme_test.cpp
  navigateur_test.cpp equipe_requete_test.cpp equipe_echange_test.cpp equipe_routage_test.cpp
  equipe_sessions_test.cpp equipe_snapshot_test.cpp equipe_serveur_test.cpp type_media_test.cpp
  sorties_programme_test.cpp)
list(TRANSFORM KOVALI_TESTS_WINDOWS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/)
add_executable(kovali_tests ${KOVALI_TESTS_WINDOWS})
target_link_libraries(kovali_tests PRIVATE kovali_core kovali_navigateur gtest gtest_main)
# The code under test is kovali.exe's own Release objects (kovali_core, kovali_navigateur); the test
# files are compiled unoptimized, as two unity sources (one per core), so that GoogleTest's and
# the standard library's headers and templates are compiled twice instead of once per file.
# base64 and nettoyer_nom each name a "Cas" of their own: they stay in different halves.
target_compile_options(kovali_tests PRIVATE -O0)
set_target_properties(kovali_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
set(KOVALI_TESTS_MOITIE_1
  base64_test.cpp boucle_evenements_test.cpp table_commandes_test.cpp plateforme_test.cpp navigateur_test.cpp
  equipe_requete_test.cpp equipe_routage_test.cpp)
list(TRANSFORM KOVALI_TESTS_MOITIE_1 PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/)
set(KOVALI_TESTS_MOITIE_2 ${KOVALI_TESTS_WINDOWS})
list(REMOVE_ITEM KOVALI_TESTS_MOITIE_2 ${KOVALI_TESTS_MOITIE_1})
set_source_files_properties(${KOVALI_TESTS_MOITIE_1} PROPERTIES UNITY_GROUP moitie_1)
set_source_files_properties(${KOVALI_TESTS_MOITIE_2} PROPERTIES UNITY_GROUP moitie_2)
set_target_properties(kovali_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KOVALI_SORTIE})
