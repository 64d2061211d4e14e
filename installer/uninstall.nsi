; The uninstaller of KW_OCR, built before the setup and installed by it as
; uninstall.exe. installer/build.sh passes VERSION, INSTALLER (this folder)
; and OUTDIR.
;
;   uninstall.exe [/S]            from a copy in the temporary folder,
;                                 waited for, with its exit code
;   uninstall.exe [/S] _?=folder  in place; uninstall.exe stays
;
; An uninstaller of NSIS's own kind would start its copy and answer 0 at
; once, whatever the copy then does: a rollout script running the quiet
; uninstall string could not tell a refusal. This one is an ordinary NSIS
; program that starts the copy itself and waits for it; a second start of
; the copy takes uninstall.exe away once this process has ended.
;
; Exit codes (docs/windows.md): 0 removed; 4 refused, an installed file is
; in use (nothing changed); 1 cancelled.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "${INSTALLER}\common.nsh"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION}: uninstall"
OutFile "${OUTDIR}\uninstall.exe"
ShowInstDetails show
SubCaption 3 ": Removing"
SubCaption 4 ": Removed"
CompletedText "Removed"
Page instfiles

; The text after the last " _?=" of the process's command line, else empty.
Function FolderArgument
  System::Call 'kernel32::GetCommandLineW() w .r0'
  StrLen $1 $0
  IntOp $2 $1 - 4
  StrCpy $R0 ""
  ${Do}
    ${IfThen} $2 < 0 ${|} ${ExitDo} ${|}
    StrCpy $3 $0 4 $2
    ${If} $3 == " _?="
      IntOp $2 $2 + 4
      StrCpy $R0 $0 "" $2
      ${ExitDo}
    ${EndIf}
    IntOp $2 $2 - 1
  ${Loop}
FunctionEnd

; The second start of the copy: once the launcher (pid $R2) has ended, its
; file and the empty folders go.
Function Cleanup
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i $R2) p .r1'
  ${If} $1 != 0
    System::Call 'kernel32::WaitForSingleObject(p r1, i 60000) i .r2'
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  ; Bounded: an image can stay mapped a moment after its process ended.
  ${For} $3 1 50
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
      ${ExitFor}
    ${EndIf}
    Sleep 100
  ${Next}
  !insertmacro RemoveFolders "$INSTDIR"
FunctionEnd

Function .onInit
  Call FolderArgument
  ${GetParameters} $R1
  ${If} $R0 == ""
    ; The launcher: uninstall.exe of the installation, started as it stands.
    StrCpy $INSTDIR $EXEDIR
    !insertmacro LongName $INSTDIR
    GetTempFileName $R3
    Delete $R3
    CreateDirectory $R3
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$R3\uninstall.exe"
    ${IfNot} ${Errors}
      StrCpy $R4 ""
      ${If} ${Silent}
        StrCpy $R4 "/S "
      ${EndIf}
      StrCpy $0 "not started"
      ClearErrors
      ExecWait '"$R3\uninstall.exe" $R4_?=$INSTDIR' $0
      ${IfNot} ${Errors}
        ${If} $0 == "0"
          ; A running program cannot delete its own file: the copy goes
          ; at the next restart, as NSIS's own uninstaller has it.
          System::Call 'kernel32::MoveFileExW(w "$R3\uninstall.exe", p 0, i 4)'
          System::Call 'kernel32::MoveFileExW(w "$R3", p 0, i 4)'
          System::Call 'kernel32::GetCurrentProcessId() i .r1'
          Exec '"$R3\uninstall.exe" /KW_CLEANUP=$1 _?=$INSTDIR'
        ${Else}
          Delete "$R3\uninstall.exe"
          RMDir "$R3"
        ${EndIf}
        SetErrorLevel $0
        Quit
      ${EndIf}
    ${EndIf}
    ; No copy could run: uninstall in place, uninstall.exe stays.
    Delete "$R3\uninstall.exe"
    RMDir "$R3"
  ${Else}
    StrCpy $INSTDIR $R0
    !insertmacro LongName $INSTDIR
    ClearErrors
    ${GetOptions} $R1 "/KW_CLEANUP=" $R2
    ${IfNot} ${Errors}
      SetSilent silent
      IntOp $R2 $R2 + 0
      Call Cleanup
      SetErrorLevel 0
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro RefuseInUse "$INSTDIR" "KW_OCR cannot be uninstalled"
  MessageBox MB_OKCANCEL|MB_ICONQUESTION "Remove KW_OCR from $INSTDIR? A KW_OCR.ini, the logs and setup.log stay." /SD IDOK IDOK +3
    SetErrorLevel ${EXIT_CANCELLED}
    Quit
FunctionEnd

Section "-remove"
  !insertmacro RemoveInstalledFiles "$INSTDIR"
  RMDir "$INSTDIR\x86"
  RMDir "$INSTDIR\x64"
  ; The entry is this installation's only while it names this folder: a
  ; later setup elsewhere has taken it over.
  !insertmacro ReadEarlier
  ${If} $earlier == $INSTDIR
    !insertmacro MachineView
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    SetRegView default
  ${EndIf}
SectionEnd
