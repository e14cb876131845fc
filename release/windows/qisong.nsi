; SPDX-License-Identifier: LGPL-2.1-or-later
; The Windows installer, made by scripts/windows-release.sh with
;   makensis -DVERSION=0.1 -DVERSION4=0.1.0.0 -DLICENCE=... -DPRODUCT=... -DSTAGE=folder -DFILES=files.nsh -DOUTFILE=setup.exe qisong.nsi
; STAGE holds the release as the zip has it; FILES, the lists of the
; programs and files the installer puts in and the uninstaller takes out
; again, written by the release script from what it staged.
;
; The programs keep every file in \qisong on the system drive, so that is
; the install directory, not a choice. A sample becomes a table only where
; the user has no table of its name, and the uninstaller removes only what
; it installed: the user's tables, dictionaries and lktv4.ini stay.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin


!define TITLE "對照表 製作程式"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\qisong"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\qisong"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "License ${LICENCE}"

!include "${FILES}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ; The drive of the system directory, as the programs read it.
  StrCpy $0 $SYSDIR 2
  StrCpy $INSTDIR "$0\qisong"
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "qisong"
  SetOutPath "$INSTDIR"
  !insertmacro QISONG_INSTALL_FILES
  ; The samples as tables, never over a file of the same name.
  SetOverwrite off
  !insertmacro QISONG_INSTALL_TABLES
  SetOverwrite on

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's working folder is the output folder: the install directory.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\lktv410.exe" "" "$INSTDIR\lktv410.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lktv410.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro QISONG_UNINSTALL_FILES
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the user's files keep the folder.
  RMDir "$INSTDIR"
SectionEnd
