; KOVALI Moziba Pro for 64-bit Windows, installed for the current user without administrator
; rights: program folder under LOCALAPPDATA\Programs, Start-menu and desktop shortcuts, an
; uninstaller that removes the program only. The user's documents (Documents\KOVALI Moziba Pro)
; and data (LOCALAPPDATA) are never touched: they hold the group's books. A newer version
; installs over an older one; an older one over a newer is refused.
; makensis -DPROGRAMME=<kovali.exe> -DSORTIE=<kovali-setup.exe> -DVERSION_NSH=<kovali-version.nsh> kovali.nsi
; (-DVERSION=x.y.z labels the installer with another version, for the upgrade tests.)
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "${VERSION_NSH}"
!include "WordFunc.nsh"

!define PRODUIT "KOVALI Moziba Pro"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\KOVALI Moziba Pro"

Name "${PRODUIT}"
OutFile "${SORTIE}"
Icon "${ICONE}"
UninstallIcon "${ICONE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUIT}"
InstallDirRegKey HKCU "${CLE_DESINSTALLATION}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUIT}"
VIAddVersionKey /LANG=1036 "CompanyName" "${EDITEUR}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de ${PRODUIT}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "© ${EDITEUR}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
  ReadRegStr $0 HKCU "${CLE_DESINSTALLATION}" "DisplayVersion"
  StrCmp $0 "" fin
  ; 2: the installed version is newer than this one.
  ${VersionCompare} "$0" "${VERSION}" $1
  StrCmp $1 "1" 0 fin
  MessageBox MB_OK|MB_ICONSTOP "La version $0 de ${PRODUIT} est déjà installée : elle est plus récente que celle-ci (${VERSION}). L'installation est annulée ; vos données ne sont pas touchées." /SD IDOK
  SetErrorLevel 3
  Quit
fin:
FunctionEnd

Section "Programme"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=kovali.exe" "${PROGRAMME}"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUIT}"
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk" "$INSTDIR\kovali.exe" "" "$INSTDIR\kovali.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk" "$INSTDIR\desinstaller.exe"
  CreateShortcut "$DESKTOP\${PRODUIT}.lnk" "$INSTDIR\kovali.exe" "" "$INSTDIR\kovali.exe" 0

  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "${EDITEUR}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\kovali.exe"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Only what the installer put there, by name: never a folder of the user's.
  Delete "$INSTDIR\kovali.exe"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUIT}"
  Delete "$DESKTOP\${PRODUIT}.lnk"
  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
SectionEnd
