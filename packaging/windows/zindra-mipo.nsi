; The Windows installer: per user, without administrator rights. It puts the program under the
; user's local programs folder, adds a Start-menu shortcut, offers to start the pet at login,
; registers an uninstaller, and points to Microsoft's WebView2 Runtime when it is missing.
; Built by CMake with makensis; PROGRAM, VERSION and OUTFILE are given on the command line.
; Silent use: installer.exe /S [/D=folder]; uninstall.exe /S.

!ifndef PROGRAM | VERSION | OUTFILE
  !error "makensis -DPROGRAM=<zindra-mipo.exe> -DVERSION=<x.y.z> -DOUTFILE=<installer.exe>"
!endif

!define PRODUCT "Zindra Mipo"
!define IDENTIFIER "roz.ududivedad.uru"
!define EXE "zindra-mipo.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The runtime's product code, under which its installer records the installed version.
!define WEBVIEW2_CLIENT "Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_INSTALLER "https://go.microsoft.com/fwlink/p/?LinkId=2124703"

; The program is 64-bit only, so its installer is too (and runs without a 32-bit Windows layer).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!include "LogicLib.nsh"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Shortcuts and registry entries are the current user's, never the machine's.
Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The pet draws itself in the WebView2 Runtime, which Windows 11 and most of Windows 10 have. The
; runtime records its version per machine (under the 32-bit view on 64-bit Windows) or per user.
Function CheckWebView2
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_CLIENT}" "pv"
  SetRegView lastused
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_YESNO|MB_ICONINFORMATION \
      "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\n$\nOpen Microsoft's download of it now?" \
      /SD IDNO IDNO done
    ExecShell "open" "${WEBVIEW2_INSTALLER}"
    done:
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "you"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Call CheckWebView2
SectionEnd

; The same entry the pet's tray menu writes, so the menu shows it ticked and may take it away.
Section /o "Start at login" SectionAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\${EXE}"'
SectionEnd

Section "Uninstall"
  ; A running pet holds its executable open.
  nsExec::Exec 'taskkill /F /IM "${EXE}"'
  Pop $0
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The login entry goes only if it starts this copy: one the user points elsewhere stays.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The settings in %APPDATA% are the user's and stay, as a reinstalled pet takes them up again.
SectionEnd
