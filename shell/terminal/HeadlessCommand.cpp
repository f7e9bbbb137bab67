#include <iostream>

#include "Autostart.h"
#include "Commands.h"
#include "ReloadRequests.h"
#include "ServiceNotifier.h"
#include "ServiceStatus.h"
#include "TerminalShell.h"

namespace pavix {

int RunHeadless(HeadlessMode mode) {
  if (mode == HeadlessMode::SystemService) platform::LeaveAutostartToServiceManager();
  // Declared first, so that it outlives the shell's queue, which may still hold a ping.
  const std::unique_ptr<platform::IServiceNotifier> notifier = platform::ServiceManagerNotifier();
  TerminalShell shell(std::cout, std::cerr, std::cerr);
  shell.serviceNotifier = notifier.get();
  // Before the single-instance claim names this process to the settings
  // command: from then on a SIGHUP must reload, not end the server.
  const auto reloads = platform::WatchReloadRequests([&shell] { shell.RequestReload(); });
  return RunPrintServer(shell, [&shell](platform::IUiDispatcher& ui) {
    std::unique_ptr<TPrinterAdpater> controller = MakeServiceController(ui);
    shell.serviceStatus = [service = controller.get()] { return ServiceStatusText(*service); };
    // Also a retry that serves at last, or fails for another reason.
    controller->OnStatusChanged = [&shell] { shell.ReportServiceStatus(); };
    return controller;
  });
}

}  // namespace pavix
