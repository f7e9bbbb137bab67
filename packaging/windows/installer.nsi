; The installer of the Windows program: Program Files, a Start-menu entry, the
; firewall rule that lets phones on the shop's network in, and an uninstaller
; that also takes away the autostart value and the log-on task the program
; writes. A running copy is closed through its own "退出" first (installing
; starts the new one again), so an upgrade needs no restart.
;   makensis -INPUTCHARSET UTF8 -DARCH=i686|x86_64 -DEXE=path -DREADME=path -DOUTFILE=path installer.nsi
; The version comes from the project line of the top CMakeLists.txt, where
; alone it is written (a major.minor pair).
; (scripts/package-windows.sh runs it.)
; The 64-bit program gets a 64-bit installer: it needs no 32-bit layer on the machine.
!if ${ARCH} == x86_64
  Target amd64-unicode
!else
  Target x86-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!ifndef VERSION
  ; makensis works in the folder of this script
  !searchparse /file "../../CMakeLists.txt" "project(PavixPrintServer VERSION " VERSION " "
!endif
!define PRODUCT "Melvo手机版/Pavix 打印服务器V${VERSION}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PavixPrintServer"
!define RUN_KEY "SOFTWARE\Microsoft\windows\CurrentVersion\Run"
!define RUN_VALUE "Melvo手机版打印服务器"
!define MENU_FOLDER "Pavix 打印服务器"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!if ${ARCH} == x86_64
  InstallDir "$PROGRAMFILES64\Pavix Print Server"
!else
  InstallDir "$PROGRAMFILES\Pavix Print Server"
!endif
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "Pavix Print Server"
VIAddVersionKey /LANG=2052 "FileDescription" "Pavix Print Server setup"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Pavix"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The program asks for administrator rights, and its log-on task runs for
; the administrators: a standard account must be told, not left to wonder.
!define MUI_FINISHPAGE_TEXT "安装完成。$\r$\n$\r$\n本程序需要管理员权限：只有用管理员账户登录 Windows 时，它才会自动启动；标准用户账户登录后不会自动运行。"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  !if ${ARCH} == x86_64
    SetRegView 64
  !endif
FunctionEnd

Function un.onInit
  !if ${ARCH} == x86_64
    SetRegView 64
  !endif
FunctionEnd

Section "Install"
  ; The new program closes a running copy of any version (its window answers
  ; the tray menu's command), so that its files can be replaced.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\pavix-print-server.exe" "${EXE}"
  ExecWait '"$PLUGINSDIR\pavix-print-server.exe" --quit'

  SetOutPath "$INSTDIR"
  File "/oname=pavix-print-server.exe" "${EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\Melvo手机版 Pavix 打印服务器.lnk" "$INSTDIR\pavix-print-server.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\卸载.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pavix"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pavix-print-server.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The firewall rule for the installed path, replacing an older one of the
  ; same name; the program writes its autostart value and log-on task itself
  ; when it starts, which it does now.
  ExecWait '"$INSTDIR\pavix-print-server.exe" --install' $0
  ${If} $0 == 2
    ; Named in the program's log file, and in its window when it starts.
    DetailPrint "防火墙中有阻止本程序的规则，手机无法连接本机，请删除该规则（规则名称见日志）"
  ${ElseIf} $0 != 0
    DetailPrint "防火墙规则未能添加 ($0)"
  ${EndIf}
  Exec '"$INSTDIR\pavix-print-server.exe"'
SectionEnd

Section "Uninstall"
  ; A running copy stops its channels and ends; then the program removes its
  ; log-on task and firewall rule.
  ExecWait '"$INSTDIR\pavix-print-server.exe" --quit'
  ExecWait '"$INSTDIR\pavix-print-server.exe" --uninstall'

  ; The program writes its autostart value in the 64-bit view, from either
  ; build; 32-bit Windows has only the one view, and the 64-bit view asked of
  ; it there misses the value.
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  !if ${ARCH} != x86_64
    SetRegView 32
  !endif

  ; A copy still running holds its file: it goes at the next restart.
  Delete /REBOOTOK "$INSTDIR\pavix-print-server.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${MENU_FOLDER}\Melvo手机版 Pavix 打印服务器.lnk"
  Delete "$SMPROGRAMS\${MENU_FOLDER}\卸载.lnk"
  RMDir "$SMPROGRAMS\${MENU_FOLDER}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The shop's settings (HKLM\SoftWare\PavixRuzadOridova) stay for a later installation.
SectionEnd
