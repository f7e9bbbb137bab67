#pragma once

// The names and values of the stored settings, which the service, the
// dialogs and the terminal commands must spell alike: a name written one
// way and read another is a setting silently lost.
namespace pavix::settings {

inline constexpr char kPrinterType[] = "PrinterType";
inline constexpr char kPrinterModelType[] = "PrinterModelType";
inline constexpr char kLocalAddr[] = "LocalAddr";
inline constexpr char kLocalPort[] = "LocalPort";
inline constexpr char kPrinterName[] = "PrinterName";
inline constexpr char kEsn[] = "ESN";
// The web pages that may post to the local endpoint: comma-separated
// origins ("https://pos.example"); none when unset.
inline constexpr char kAllowedOrigins[] = "AllowedOrigins";

// PrinterType: jobs from the vendor's cloud, or posted over the LAN.
inline constexpr char kCloudPrinting[] = "1";
inline constexpr char kLocalPrinting[] = "2";

// PrinterModelType: the print template; the dialog always stores this one.
inline constexpr char kAppTemplate[] = "1";

// LocalPort when none is stored, and what the dialog proposes.
inline constexpr char kDefaultLocalPort[] = "8212";

}  // namespace pavix::settings
