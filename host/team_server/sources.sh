# The team server's sources with what they use of the host, for the programs built outside CMake
# (the fuzz targets, the benchmark's server): sourced, it sets SOURCES_EQUIPE.
SOURCES_EQUIPE=(host/app/wifi_runtime.cpp host/app/texte.cpp host/app/type_media.cpp host/platform/aleatoire.cpp
  host/platform/donnees_locales.cpp host/platform/fichiers.cpp host/platform/boucle_evenements.cpp host/platform/limite_fichiers.cpp
  host/platform/reseau.cpp host/platform/texte_systeme.cpp host/platform/comparaison.cpp host/commands/nettoyer_nom.cpp)
for f in host/team_server/*.cpp; do
  # The command registration needs the host's table, which these programs do not use.
  [[ $f == *enregistrement_equipe.cpp ]] || SOURCES_EQUIPE+=("$f")
done
