#pragma once

// Closing the program's running copies from outside, the way the tray
// menu's "退出" does: the installer and uninstaller use it (kQuitArgument)
// before they replace or remove the program's files.
namespace pavix::desktop {

// Asks every main window of the program on this desktop (other than this
// process's), and the running copy in any other session, to run its "退出"
// command and waits up to `timeoutMs` for those processes to end. 0 when
// none is left running, 1 otherwise.
int CloseRunningCopies(unsigned long timeoutMs);

}  // namespace pavix::desktop
