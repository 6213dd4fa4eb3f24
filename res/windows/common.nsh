; What the installer and the uninstaller share: their kind of program, the names they use, the
; footer, version information and languages, and the wait for the game to close.

; A 64-bit program for the 64-bit game: it also runs where 32-bit programs cannot.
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
; The footer names the game, not the version of NSIS that built the program.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"

!macro VERSION_INFO DESCRIPTION
    VIProductVersion "${VERSION}.0"
    VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
    VIAddVersionKey /LANG=0 "FileDescription" "${DESCRIPTION}"
    VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
    VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
    VIAddVersionKey /LANG=0 "CompanyName" "Torvimo developers"
    VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) Torvimo developers"
!macroend

; After the pages: the first language is the default; the system's own language is chosen
; where it is listed.
!macro LANGUAGES
    !insertmacro MUI_LANGUAGE "English"
    !insertmacro MUI_LANGUAGE "Japanese"

    LangString GameRunning ${LANG_ENGLISH} \
        "Torvimo is running. Close the game, then choose Retry."
    LangString GameRunning ${LANG_JAPANESE} \
        "Torvimo が起動しています。ゲームを閉じてから「再試行」を選んでください。"
!macroend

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
