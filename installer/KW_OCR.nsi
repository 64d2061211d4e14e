; The setup program of KW_OCR: the control for the host bitnesses of the
; machine, and on request the simulated peers. installer/build.sh passes
; VERSION, BIN32, BIN64 (the two build folders' bin) and OUTDIR.
;
;   KW_OCR-<version>-setup.exe [/S] [/SIMPEERS] [/D=folder]
;   uninstall.exe [/S] [_?=folder]
;
; Exit codes (docs/windows.md): 0 done; 2 a file could not be registered;
; 3010 done, files in use are replaced at the next restart; 4 refused, an
; installed file is in use (nothing changed); 1 cancelled.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define PRODUCT "KW_OCR"
!define PUBLISHER "KW_OCR project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KW_OCR"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define EXIT_REGISTRATION 2
!define EXIT_IN_USE 4
!define EXIT_RESTART 3010

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTDIR}\KW_OCR-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\KW_OCR"
ShowInstDetails show
ShowUninstDetails show

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var registrationFailed
Var restartNeeded
; The folder of the installation there is already, from its Add/Remove entry.
Var earlier
; The installed files that a running process holds, one a line.
Var inUse

; Every file of an installation, in each bitness's folder: the component it
; belongs to (control or peers) and whether regsvr32 registers it (reg or
; plain). A new file of the setup is one line here.
!macro ForEachFile OP BITS FOLDER DIR
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control reg "KW_OCR.ocx"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "kw_testhost.exe"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "kw_ocr.exe"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "libmodbus-5.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "libmodbus-COPYING.LESSER.txt"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "mimalloc-LICENSE.txt"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "VSXServer.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "HmiLanguage.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "ErrMessage.dll"
!macroend

; The 32-bit files in x86\, on 64-bit Windows the 64-bit ones in x64\.
!macro ForEachFolder OP DIR
  !insertmacro ForEachFile ${OP} 32 x86 "${DIR}"
  ${If} ${RunningX64}
    !insertmacro ForEachFile ${OP} 64 x64 "${DIR}"
  ${EndIf}
!macroend

; A folder's long name: an uninstaller started from its copy knows its
; folder by the short name.
!macro LongName VAR
  System::Call 'kernel32::GetLongPathNameW(w "${VAR}", w .r3, i ${NSIS_MAX_STRLEN}) i .r4'
  ${If} $4 > 0
    StrCpy ${VAR} $3
  ${EndIf}
!macroend

; The machine's own view for the keys that are the machine's.
!macro MachineView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; regsvr32 of one bitness on one file; the error flag when it could not be
; started or did not answer 0. The setup is a 32-bit program: the 64-bit
; regsvr32 is System32's with the file-system redirection off, the 32-bit
; one SysWOW64's.
!macro Regsvr32 BITS OPTIONS FILE
  StrCpy $0 "not started"
  ClearErrors
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    IfErrors 0 +2
      StrCpy $0 "not started"
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${Else}
      ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EndIf}
    IfErrors 0 +2
      StrCpy $0 "not started"
  !endif
  ClearErrors
  ${If} $0 S!= "0"
    DetailPrint "regsvr32 ${OPTIONS} ${FILE}: exit code $0"
    SetErrors
  ${EndIf}
!macroend

; The regsvr32 command of one bitness, for the RunOnce key.
!macro Regsvr32Command BITS FILE
  !if ${BITS} == 64
    StrCpy $1 '"$WINDIR\System32\regsvr32.exe" /s "${FILE}"'
  !else
    ${If} ${RunningX64}
      StrCpy $1 '"$WINDIR\SysWOW64\regsvr32.exe" /s "${FILE}"'
    ${Else}
      StrCpy $1 '"$WINDIR\System32\regsvr32.exe" /s "${FILE}"'
    ${EndIf}
  !endif
!macroend

; Installs one file of the component being installed (KW_COMPONENT) and
; registers it. A file that a running process holds cannot be overwritten:
; the new one waits beside it as .new, takes its place at the next restart
; (MoveFileEx, delayed), and is registered then (RunOnce).
!macro InstallFile BITS FOLDER DIR COMPONENT KIND FILE
  !if "${COMPONENT}" == "${KW_COMPONENT}"
    SetOutPath "${DIR}\${FOLDER}"
    SetOverwrite try
    ClearErrors
    File "${BIN${BITS}}\${FILE}"
    ${If} ${Errors}
      SetOverwrite on
      File "/oname=${DIR}\${FOLDER}\${FILE}.new" "${BIN${BITS}}\${FILE}"
      Rename /REBOOTOK "${DIR}\${FOLDER}\${FILE}.new" "${DIR}\${FOLDER}\${FILE}"
      DetailPrint "${FOLDER}\${FILE} is in use: it is replaced at the next restart"
      StrCpy $restartNeeded "1"
      !if ${KIND} == reg
        !insertmacro Regsvr32Command ${BITS} "${DIR}\${FOLDER}\${FILE}"
        !insertmacro MachineView
        WriteRegStr HKLM "${RUNONCE_KEY}" "KW_OCR ${FOLDER} ${FILE}" $1
        SetRegView default
      !endif
    ${Else}
      !if ${KIND} == reg
        !insertmacro Regsvr32 ${BITS} "" "${DIR}\${FOLDER}\${FILE}"
        ${If} ${Errors}
          StrCpy $registrationFailed "1"
        ${EndIf}
      !endif
    ${EndIf}
    SetOverwrite on
  !endif
!macroend

; Notes an installed file that a process holds: it cannot be opened for
; writing while it is loaded.
!macro FindInUse BITS FOLDER DIR COMPONENT KIND FILE
  ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}"
    ClearErrors
    FileOpen $1 "${DIR}\${FOLDER}\${FILE}" a
    ${If} ${Errors}
      StrCpy $inUse "$inUse$\r$\n${DIR}\${FOLDER}\${FILE}"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

; Unregisters and deletes one installed file, by name.
!macro RemoveFile BITS FOLDER DIR COMPONENT KIND FILE
  ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}"
    !if ${KIND} == reg
      !insertmacro Regsvr32 ${BITS} "/u" "${DIR}\${FOLDER}\${FILE}"
    !endif
    Delete "${DIR}\${FOLDER}\${FILE}"
  ${EndIf}
!macroend

; The Start-menu entries, for all users. The test host of the system's
; bitness is the plain entry; a 32-bit in-process peer needs the 32-bit one.
; With the simulated peers it makes their station ready, as a plant's is.
!define STARTMENU "$SMPROGRAMS\KW_OCR"
!macro Shortcuts DIR
  StrCpy $1 ""
  ${If} ${SectionIsSelected} ${SecSimPeers}
    StrCpy $1 "--sim-ready"
  ${EndIf}
  SetShellVarContext all
  CreateDirectory "${STARTMENU}"
  SetOutPath "${DIR}"
  CreateShortCut "${STARTMENU}\KW_OCR console.lnk" "$SYSDIR\cmd.exe" '/k ""${DIR}\console.cmd""'
  ${If} ${RunningX64}
    SetOutPath "${DIR}\x64"
    CreateShortCut "${STARTMENU}\KW_OCR test host.lnk" "${DIR}\x64\kw_testhost.exe" $1
    SetOutPath "${DIR}\x86"
    CreateShortCut "${STARTMENU}\KW_OCR test host (32-bit).lnk" "${DIR}\x86\kw_testhost.exe" $1
  ${Else}
    SetOutPath "${DIR}\x86"
    CreateShortCut "${STARTMENU}\KW_OCR test host.lnk" "${DIR}\x86\kw_testhost.exe" $1
  ${EndIf}
  SetShellVarContext current
!macroend

!macro RemoveShortcuts
  SetShellVarContext all
  Delete "${STARTMENU}\KW_OCR console.lnk"
  Delete "${STARTMENU}\KW_OCR test host.lnk"
  Delete "${STARTMENU}\KW_OCR test host (32-bit).lnk"
  RMDir "${STARTMENU}"
  SetShellVarContext current
!macroend

; An installation taken away, as the uninstaller does it: only the files
; the setup installed, by name; a KW_OCR.ini, a log or anything else
; written into the folders stays, and so do the folders.
!macro RemoveInstallation DIR
  !insertmacro ForEachFolder RemoveFile "${DIR}"
  !insertmacro RemoveShortcuts
  Delete "${DIR}\console.cmd"
  Delete "${DIR}\uninstall.exe"
  RMDir "${DIR}\x86"
  RMDir "${DIR}\x64"
  RMDir "${DIR}"
!macroend

; Refuses (exit code 4) while a file of the installation in DIR is in use.
!macro RefuseInUse DIR WHAT
  StrCpy $inUse ""
  !insertmacro ForEachFolder FindInUse "${DIR}"
  ${If} $inUse != ""
    MessageBox MB_ICONSTOP "${WHAT}: these files are in use; close the programs that hold them and try again.$inUse" /SD IDOK
    DetailPrint "${WHAT}: in use:$inUse"
    SetErrorLevel ${EXIT_IN_USE}
    Quit
  ${EndIf}
!macroend

Section "KW_OCR control" SecControl
  SectionIn RO
  !insertmacro LongName $INSTDIR
  ; One registration per system: an installation elsewhere goes first.
  ${If} $earlier != ""
  ${AndIf} $earlier != $INSTDIR
    !insertmacro RefuseInUse "$earlier" "The earlier installation in $earlier cannot be removed"
    DetailPrint "removing the earlier installation in $earlier"
    !insertmacro RemoveInstallation "$earlier"
  ${EndIf}
  !define /redef KW_COMPONENT control
  !insertmacro ForEachFolder InstallFile "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "${INSTALLER}\console.cmd"
SectionEnd

Section /o "simulated peers, for trying without a plant" SecSimPeers
  !define /redef KW_COMPONENT peers
  !insertmacro ForEachFolder InstallFile "$INSTDIR"
SectionEnd

Section "-uninstaller"
  !insertmacro Shortcuts "$INSTDIR"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !insertmacro MachineView
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetRegView default
  ${If} $registrationFailed == "1"
    MessageBox MB_ICONEXCLAMATION "A file could not be registered; see the details." /SD IDOK
    SetErrorLevel ${EXIT_REGISTRATION}
  ${ElseIf} $restartNeeded == "1"
    DetailPrint "Files in use are replaced and registered at the next restart."
    MessageBox MB_ICONINFORMATION "Files in use are replaced and registered at the next restart of Windows." /SD IDOK
    SetRebootFlag true
    SetErrorLevel ${EXIT_RESTART}
  ${EndIf}
SectionEnd


; The folder of the installation the Add/Remove entry names; empty when
; there is none.
!macro ReadEarlier
  !insertmacro MachineView
  ReadRegStr $earlier HKLM "${UNINSTALL_KEY}" "InstallLocation"
  SetRegView default
  ${If} $earlier != ""
    !insertmacro LongName $earlier
  ${EndIf}
!macroend

Function .onInit
  StrCpy $registrationFailed "0"
  StrCpy $restartNeeded "0"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SIMPEERS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecSimPeers}
  ${EndIf}
  !insertmacro ReadEarlier
  ; Without /D= the setup goes where the earlier installation is. The
  ; setup's own copy of the command line has /D= cut off; the process's
  ; has it.
  System::Call 'kernel32::GetCommandLineW() w .r2'
  ClearErrors
  ${GetOptions} $2 "/D=" $1
  ${If} ${Errors}
  ${AndIf} $earlier != ""
    StrCpy $INSTDIR $earlier
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro LongName $INSTDIR
  !insertmacro RefuseInUse "$INSTDIR" "KW_OCR cannot be uninstalled"
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveInstallation "$INSTDIR"
  ; The entry is this installation's only while it names this folder: a
  ; later setup elsewhere has taken it over.
  !insertmacro ReadEarlier
  ${If} $earlier == $INSTDIR
    !insertmacro MachineView
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    SetRegView default
  ${EndIf}
SectionEnd
