/*
 * This test helper installs a spooler printer whose port is a local file, so print output lands in
 * device.prn. The constructor first removes any printer of that name. It then adds the port
 * through the local port monitor's Xcv interface and adds a RAW printer using an installed driver
 * or a newly added wineps one. Setup errors are kept as text in failure_, and the destructor
 * removes everything again. WaitForOutput polls until the file exists and the queue has emptied.
 */
#include "FilePrinter.h"

#include <windows.h>
#include <winspool.h>

#include <memory>
#include <thread>

#include "SystemWide.h"
#include "Win32ErrorText.h"

namespace pavix::test {

namespace {

using platform::Win32ErrorText;

struct PrinterCloser {
  // This is the unique_ptr deleter, so each opened printer handle is closed on scope exit.
  void operator()(HANDLE printer) const { ::ClosePrinter(printer); }
};
using UniquePrinter = std::unique_ptr<void, PrinterCloser>;

UniquePrinter OpenPrinterFor(const std::wstring& name, ACCESS_MASK access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE printer = nullptr;
  // If the open fails, an empty pointer is returned, which callers test like a bool.
  if (!::OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, &defaults)) return nullptr;
  return UniquePrinter(printer);
}

// Ports of the local port monitor are added and removed through its Xcv interface.
bool LocalPortCommand(const wchar_t* command, const std::wstring& port) {
  // This printer name opens the local port monitor's Xcv interface, and adding or deleting ports
  // needs administer access.
  const UniquePrinter monitor = OpenPrinterFor(L",XcvMonitor Local Port", SERVER_ACCESS_ADMINISTER);
  if (!monitor) return false;
  DWORD needed = 0;
  DWORD status = 0;
  // The port name is passed with its terminating NUL, measured in bytes. Success needs both the
  // call and the monitor's own status.
  return ::XcvDataW(monitor.get(), command, reinterpret_cast<BYTE*>(const_cast<wchar_t*>(port.c_str())),
                    static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)), nullptr, 0, &needed, &status) &&
         status == ERROR_SUCCESS;
}

std::optional<std::string> AnyInstalledDriver() {
  DWORD needed = 0;
  DWORD count = 0;
  ::EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !::EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count) ||
      count == 0) {
    return std::nullopt;
  }
  // Any driver is enough, so the first listed one is used.
  return std::string(reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data())->pName);
}

std::optional<std::string> DriverForRawPrinting() {
  if (auto driver = AnyInstalledDriver()) return driver;
  // The DRIVER_INFO_3A fields take non-const char*, so the strings live in writable arrays.
  char name[] = "Pavix Test Driver";
  char wineps[] = "wineps.drv";
  DRIVER_INFO_3A driver{};
  driver.cVersion = 3;
  driver.pName = name;
  driver.pDriverPath = wineps;
  driver.pDataFile = wineps;
  driver.pConfigFile = wineps;
  if (!::AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver))) return std::nullopt;
  return std::string(name);
}

int QueuedJobs(const std::wstring& printerName) {
  const UniquePrinter printer = OpenPrinterFor(printerName, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  DWORD count = 0;
  // An unopenable printer counts as no queued jobs.
  if (!printer) return 0;
  ::EnumJobsW(printer.get(), 0, 100, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !::EnumJobsW(printer.get(), 0, 100, 1, buffer.data(), needed, &needed, &count)) return 0;
  return static_cast<int>(count);
}

}  // namespace

FilePrinter::FilePrinter(std::string name) : name_(std::move(name)), output_(folder_ / "device.prn") {
  Remove();  // what a crashed run left behind
  if (InstallPort()) InstallPrinter();
}

FilePrinter::~FilePrinter() { Remove(); }

bool FilePrinter::InstallPort() {
  if (!LocalPortCommand(L"AddPort", output_.wstring())) {
    failure_ = "cannot add the port " + output_.string() + ": " + Win32ErrorText(::GetLastError());
    return false;
  }
  portAdded_ = true;
  return true;
}

bool FilePrinter::InstallPrinter() {
  const std::optional<std::string> driver = DriverForRawPrinting();
  if (!driver) {
    failure_ = "no printer driver is installed and none could be added";
    return false;
  }
  std::wstring name = platform::WideFromSystem(name_);
  std::wstring port = output_.wstring();
  std::wstring driverName = platform::WideFromSystem(*driver);
  wchar_t processor[] = L"WinPrint";
  wchar_t dataType[] = L"RAW";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driverName.data();
  info.pPrintProcessor = processor;
  info.pDatatype = dataType;
  // The strings must stay alive only for this call.
  HANDLE printer = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (printer == nullptr) {
    failure_ = "cannot add the printer: " + Win32ErrorText(::GetLastError());
    return false;
  }
  ::ClosePrinter(printer);
  return true;
}

void FilePrinter::Remove() {
  // The printer is deleted by name whether or not this object created it.
  if (const UniquePrinter printer = OpenPrinterFor(platform::WideFromSystem(name_), PRINTER_ALL_ACCESS)) {
    ::DeletePrinter(printer.get());
  }
  // Only a port this object added is deleted.
  if (portAdded_) LocalPortCommand(L"DeletePort", output_.wstring());
  portAdded_ = false;
}

std::optional<std::vector<std::uint8_t>> FilePrinter::WaitForOutput(std::chrono::milliseconds timeout) const {
  // The spooler hands a document to the port when it is complete, on its own
  // time; the file is whole once the queue is empty again.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code ec;
    // The error_code overload keeps exists from throwing. The output is read only once the file
    // exists and no job is left queued.
    if (std::filesystem::exists(output_, ec) && QueuedJobs(platform::WideFromSystem(name_)) == 0) {
      const auto bytes = ReadFileBytes(output_);
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // The queue is polled every 50 ms until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  // Only Wine's ntdll exports wine_get_version.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace pavix::test
