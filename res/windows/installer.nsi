; A per-user installer for Torvimo: no administrator rights, installs under
; %LOCALAPPDATA%\Programs\Torvimo, adds a Start-menu shortcut and an entry in the list of
; installed programs, and brings the uninstaller, a program of its own (uninstaller.nsi),
; that removes all of it.
;
; makensis -DVERSION=1.0.0 -DSTAGE=<folder with torvimo.exe, README.txt [and LICENSE.txt]>
;          [-DLICENSE] -DICON=<torvimo.ico> -DUNINSTALLER=<uninstall.exe>
;          -DOUTFILE=<setup.exe> installer.nsi
; Silent: setup.exe /S, uninstall.exe /S.
;
; Neither replaces nor removes a game that is running: they ask the player to close it, and
; silently they end with exit code 2 and change nothing.

!include "common.nsh"

; The files keep no time of the build, so that builds of the same sources give the same
; installer; installed, they carry the time of the install.
SetDateSave off
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!insertmacro VERSION_INFO "${PRODUCT} setup"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\torvimo.exe"

!ifdef LICENSE
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!endif
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro LANGUAGES

Function .onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_GAME_TO_CLOSE
FunctionEnd

Section "Torvimo"
    SetOutPath "$INSTDIR"
    File "${STAGE}/torvimo.exe"
    File "${STAGE}/README.txt"
!ifdef LICENSE
    File "${STAGE}/LICENSE.txt"
!endif
    File "/oname=uninstall.exe" "${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\torvimo.exe" "" "$INSTDIR\torvimo.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\torvimo.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Torvimo developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd
