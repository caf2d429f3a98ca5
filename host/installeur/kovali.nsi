; KOVALI Moziba Pro for 64-bit Windows: program folder, Start-menu and desktop shortcuts, and an
; uninstaller that removes the program only. The user's documents (Documents\KOVALI Moziba Pro)
; and data (LOCALAPPDATA) are never touched: they hold the group's books.
; makensis -DPROGRAMME=<kovali.exe> -DSORTIE=<kovali-setup.exe> kovali.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUIT "KOVALI Moziba Pro"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\KOVALI Moziba Pro"

Name "${PRODUIT}"
OutFile "${SORTIE}"
InstallDir "$PROGRAMFILES64\${PRODUIT}"
InstallDirRegKey HKLM "${CLE_DESINSTALLATION}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Programme"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=kovali.exe" "${PROGRAMME}"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUIT}"
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk" "$INSTDIR\kovali.exe" "" "$INSTDIR\kovali.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk" "$INSTDIR\desinstaller.exe"
  CreateShortcut "$DESKTOP\${PRODUIT}.lnk" "$INSTDIR\kovali.exe" "" "$INSTDIR\kovali.exe" 0

  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "Publisher" "KOVALI"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\kovali.exe"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  ; Only what the installer put there, by name: never a folder of the user's.
  Delete "$INSTDIR\kovali.exe"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUIT}\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\${PRODUIT}\Désinstaller ${PRODUIT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUIT}"
  Delete "$DESKTOP\${PRODUIT}.lnk"
  DeleteRegKey HKLM "${CLE_DESINSTALLATION}"
SectionEnd
