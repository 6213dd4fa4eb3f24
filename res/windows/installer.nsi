; A per-user installer for Torvimo: no administrator rights, installs under
; %LOCALAPPDATA%\Programs\Torvimo, adds a Start-menu shortcut and an entry in the list of
; installed programs, and brings an uninstaller that removes all of it.
;
; makensis -DVERSION=1.0.0 -DSTAGE=<folder with torvimo.exe, README.txt [and LICENSE.txt]>
;          [-DLICENSE] -DICON=<torvimo.ico> -DOUTFILE=<setup.exe> installer.nsi
; Silent: setup.exe /S, uninstall.exe /S.
;
; Neither replaces nor removes a game that is running: they ask the player to close it, and
; silently they end with exit code 2 and change nothing (the uninstaller's exit code shows
; when it runs in place, as the quiet uninstall command registered below does).

; A 64-bit installer for the 64-bit program: it also runs where 32-bit programs cannot.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Torvimo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The game holds this mutex while it runs (platform/win32).
!define RUNNING_MUTEX "Local\org.torvimo.Torvimo"
; SYNCHRONIZE: the least access that opening the mutex can ask for.
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT} ${VERSION}"
; The footer names the game, not the version of NSIS that built the installer.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Torvimo developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) Torvimo developers"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\torvimo.exe"

!ifdef LICENSE
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!endif
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default; the system's own language is chosen where it is listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString GameRunning ${LANG_ENGLISH} "Torvimo is running. Close the game, then choose Retry."
LangString GameRunning ${LANG_JAPANESE} "Torvimo が起動しています。ゲームを閉じてから「再試行」を選んでください。"

; Waits until no copy of the game runs: the player closes it and retries, or cancels. A
; silent run, which has no one to ask, ends at once with exit code 2.
!macro WAIT_FOR_GAME_TO_CLOSE
    running:
        System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MUTEX}") p .r0'
        StrCmp $0 0 closed
        System::Call 'kernel32::CloseHandle(p r0)'
        IfSilent 0 +3
            SetErrorLevel 2
            Quit
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION $(GameRunning) /SD IDCANCEL IDRETRY running
        SetErrorLevel 2
        Quit
    closed:
!macroend

Function .onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_GAME_TO_CLOSE
FunctionEnd

Function un.onInit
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
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\torvimo.exe" "" "$INSTDIR\torvimo.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\torvimo.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Torvimo developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    ; Run in place (_?=), so that its exit code is the uninstall's: started plainly, an NSIS
    ; uninstaller starts a copy of itself from the temporary folder and exits 0 at once.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes exactly what the installer put in place; the folder goes only when nothing else
; was left in it.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\torvimo.exe"
    Delete "$INSTDIR\README.txt"
    ; What an older version installed.
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    ; Run in place, the uninstaller and its folder go at the next start of Windows.
    Delete /REBOOTOK "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
    ; The folder of per-user programs, if the installer made it and nothing else is in it.
    RMDir "$LOCALAPPDATA\Programs"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
