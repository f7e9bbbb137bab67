#include <iostream>

#include "Autostart.h"
#include "Commands.h"
#include "Console.h"
#include "FreeMemory.h"
#include "LineWriter.h"
#include "LocalDateTime.h"
#include "ReloadRequests.h"
#include "ServiceNotifier.h"
#include "ServiceStatus.h"
#include "TerminalShell.h"
#include "TerminationRequests.h"

namespace pavix {

int RunHeadless(HeadlessMode mode, platform::ISpooler& spooler) {
  // Before any thread starts: every thread made from here on leaves the
  // process's signals to the watches that wait for them (a timer's or the
  // log writer's thread would otherwise take a SIGTERM itself and end the
  // program at once). One that comes before its watch waits for it.
  const platform::SignalsKeptFromNewThreads signalsForTheWatches;
  platform::KeepFewMemoryArenas();
  if (mode == HeadlessMode::SystemService) platform::LeaveAutostartToServiceManager();
  // Declared first, so that it outlives the shell's queue, which may still hold a ping.
  const std::unique_ptr<platform::IServiceNotifier> notifier = platform::ServiceManagerNotifier();
  // The log is written on a thread of its own: a reader that stops reading
  // (a full pipe, a journal that lags) never holds up the UI thread, its
  // jobs or a SIGTERM.
  platform::StandardOutput output;
  platform::LineWriter log(
      [&output](std::string_view bytes, const std::stop_token& stop) { return output.Write(bytes, stop); },
      [](std::size_t count) {
        return LogLine(platform::LocalNow(),
                       texts::ToSystemCodePage(texts::kLogLinesNotShownPrefix) + std::to_string(count));
      },
      platform::LineWriter::Limits{});
  TerminalShell shell([&log](std::string line) { log.Append(std::move(line)); }, std::cerr, std::cerr);
  shell.serviceNotifier = notifier.get();
  // Before the single-instance claim names this process to the settings
  // command: from then on a SIGHUP must reload, not end the server.
  const auto reloads = platform::WatchReloadRequests([&shell] { shell.RequestReload(); });
  return RunPrintServer(shell, [&shell, &spooler](platform::IUiDispatcher& ui) {
    std::unique_ptr<TPrinterAdpater> controller = MakeServiceController(ui, spooler);
    shell.serviceStatus = [service = controller.get()] { return ServiceStatusText(*service); };
    // Also a retry that serves at last, or fails for another reason.
    controller->OnStatusChanged = [&shell] { shell.ReportServiceStatus(); };
    return controller;
  });
}

}  // namespace pavix
