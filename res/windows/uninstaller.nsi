; Torvimo's uninstaller, uninstall.exe in the install folder, which the installer carries.
;
; makensis -DVERSION=1.0.0 -DICON=<torvimo.ico> -DOUTFILE=<uninstall.exe> uninstaller.nsi
; Silent: uninstall.exe /S.
;
; A program can delete neither itself nor the folder it runs from, so uninstall.exe copies
; itself to the temporary folder, runs the copy with its own parameters and /FROM=<install
; folder>, waits for it, deletes it and ends with its exit code: 0 once all is removed, 2 when
; the game runs and nothing is changed. NSIS's own uninstallers hand over to such a copy too
; but end at once with exit code 0, whatever the copy then does. The copy removes what the
; installer put in place; uninstall.exe itself, still waiting for the copy, goes at the next
; start of Windows (see the section below).

!include "common.nsh"

Caption "$(^UninstallCaption)"
InstallButtonText "$(^UninstallBtn)"

!insertmacro VERSION_INFO "${PRODUCT} uninstaller"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "nsDialogs.nsh"

!define MUI_ICON "${ICON}"

Page custom ConfirmPage
!define MUI_PAGE_HEADER_TEXT $(UninstallingTitle)
!define MUI_PAGE_HEADER_SUBTEXT $(UninstallingSubtitle)
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT $(FinishedTitle)
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT $(FinishedSubtitle)
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT $(AbortedTitle)
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT $(AbortedSubtitle)
!insertmacro MUI_PAGE_INSTFILES

!insertmacro LANGUAGES

; The texts of NSIS's own uninstaller pages.
LangString ConfirmTitle ${LANG_ENGLISH} "Uninstall ${PRODUCT}"
LangString ConfirmTitle ${LANG_JAPANESE} "${PRODUCT} のアンインストール"
LangString ConfirmSubtitle ${LANG_ENGLISH} "Remove ${PRODUCT} from your computer."
LangString ConfirmSubtitle ${LANG_JAPANESE} "${PRODUCT} をこのコンピュータから削除します。"
LangString ConfirmText ${LANG_ENGLISH} \
    "${PRODUCT} will be uninstalled from the following folder. Click Uninstall to start the uninstallation."
LangString ConfirmText ${LANG_JAPANESE} \
    "${PRODUCT} を以下のフォルダからアンインストールします。「アンインストール」をクリックしアンインストールを開始します。"
LangString ConfirmFolder ${LANG_ENGLISH} "Uninstalling from:"
LangString ConfirmFolder ${LANG_JAPANESE} "アンインストール元:"
LangString UninstallingTitle ${LANG_ENGLISH} "Uninstalling"
LangString UninstallingTitle ${LANG_JAPANESE} "アンインストール"
LangString UninstallingSubtitle ${LANG_ENGLISH} \
    "Please wait while ${PRODUCT} is being uninstalled."
LangString UninstallingSubtitle ${LANG_JAPANESE} \
    "${PRODUCT} をアンインストール中です。お待ちください。"
LangString FinishedTitle ${LANG_ENGLISH} "Uninstallation Complete"
LangString FinishedTitle ${LANG_JAPANESE} "アンインストールの完了"
LangString FinishedSubtitle ${LANG_ENGLISH} "Uninstall was completed successfully."
LangString FinishedSubtitle ${LANG_JAPANESE} "アンインストールに成功しました。"
LangString AbortedTitle ${LANG_ENGLISH} "Uninstallation Aborted"
LangString AbortedTitle ${LANG_JAPANESE} "アンインストールの中止"
LangString AbortedSubtitle ${LANG_ENGLISH} "Uninstall was not completed successfully."
LangString AbortedSubtitle ${LANG_JAPANESE} "アンインストールは正常に完了しませんでした。"

Function .onInit
    SetShellVarContext current
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/FROM=" $R1
    IfErrors 0 copy
        Call HandOver
    copy:
    StrCpy $INSTDIR $R1
    !insertmacro WAIT_FOR_GAME_TO_CLOSE
FunctionEnd

; Runs the copy with the parameters given, waits for it and ends with its exit code. Both
; work in the temporary folder: Windows removes no folder that a process works in.
Function HandOver
    GetTempFileName $R2
    CopyFiles /SILENT "$EXEPATH" $R2
    SetOutPath "$TEMP"
    ClearErrors
    ExecWait '"$R2" $R0 /FROM="$EXEDIR"' $R3
    IfErrors 0 +2
        StrCpy $R3 1
    Delete /REBOOTOK $R2
    SetErrorLevel $R3
    Quit
FunctionEnd

Function ConfirmPage
    !insertmacro MUI_HEADER_TEXT $(ConfirmTitle) $(ConfirmSubtitle)
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 24u $(ConfirmText)
    Pop $0
    ${NSD_CreateLabel} 0 40u 25% 12u $(ConfirmFolder)
    Pop $0
    ${NSD_CreateText} 25% 38u 75% 12u $INSTDIR
    Pop $0
    SendMessage $0 ${EM_SETREADONLY} 1 0
    nsDialogs::Show
FunctionEnd

; Removes exactly what the installer put in place; the folder goes only when nothing else
; was left in it.
Section "Remove"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\torvimo.exe"
    Delete "$INSTDIR\README.txt"
    ; What an older version installed.
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    ; uninstall.exe runs while it waits for this copy. Windows lets a running program be
    ; moved, though not deleted, so it moves to the temporary folder, on the same drive as a
    ; rule, and the install folder can go at once; it is deleted at the next start of Windows.
    ; Wine moves no running program: there it goes, and its folder with it, at the next start.
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    IfErrors 0 removed
        GetTempFileName $0
        Delete $0
        ClearErrors
        Rename "$INSTDIR\uninstall.exe" $0
        IfErrors 0 +2
            StrCpy $0 "$INSTDIR\uninstall.exe"
        Delete /REBOOTOK $0
    removed:
    RMDir /REBOOTOK "$INSTDIR"
    ; The folder of per-user programs, if nothing else is in it, then or after the install
    ; folder.
    RMDir /REBOOTOK "$LOCALAPPDATA\Programs"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
