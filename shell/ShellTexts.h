#pragma once

#include <string_view>

#include "ProductVersion.h"
#include "uTexts.h"

// The fixed texts of the windows and dialogs, in UTF-8 here and handed out in
// the system code page with texts::ToSystemCodePage, like the service's own texts.
namespace pavix::texts {

// Main window.
inline constexpr std::string_view kMainCaption = "Melvo手机版/Pavix-打印服务器V" PAVIX_VERSION;
inline constexpr std::string_view kTrayTip = "Melvo手机版/Pavix 打印服务器V" PAVIX_VERSION;
inline constexpr std::string_view kModeLabel = "服务模式：";
inline constexpr std::string_view kCloudMode = "云打印";
inline constexpr std::string_view kLocalMode = "本地打印";
// The mode while a start that could not serve is tried again, and the tray's
// tip meanwhile.
inline constexpr std::string_view kCloudModeRetrying = "云打印(重试中)";
inline constexpr std::string_view kLocalModeRetrying = "本地打印(重试中)";
inline constexpr std::string_view kTrayTipRetrying =
    "Melvo手机版/Pavix 打印服务器V" PAVIX_VERSION " - 服务未启动，正在重试";
inline constexpr std::string_view kPairingButton = "二维码";
inline constexpr std::string_view kSettingsButton = "参数设置";
inline constexpr std::string_view kStartService = "开启服务";
inline constexpr std::string_view kStopService = "关闭服务";
inline constexpr std::string_view kExitMenuItem = "退出";
inline constexpr std::string_view kAlreadyRunning = "打印服务器已经运行";
// The watched printer's state beside the mode, and after the tray's tip
// ("打印机：缺纸"), while the service serves.
inline constexpr std::string_view kPrinterStateLabel = "打印机：";
inline constexpr std::string_view kTrayTipPrinterSeparator = " - ";

// Settings dialog ("参数设置" is its caption too).
inline constexpr std::string_view kUseAppTemplate = "使用App打印模板";
inline constexpr std::string_view kAddressLabel = "地     址";
inline constexpr std::string_view kPortLabel = "端     口";
inline constexpr std::string_view kPrinterLabel = "打印机  ";
inline constexpr std::string_view kCancel = "取消";
inline constexpr std::string_view kSaveSettings = "保存设置";
inline constexpr std::string_view kHelpLink = "不知道怎么配置？点我呀";
inline constexpr std::string_view kChoosePrintMode = "请选择打印方式：【云打印】 或者 【本地打印】";
inline constexpr std::string_view kLocalNeedsAddressAndPort = "您选择是【本地打印】，请完整填写地址与端口";
inline constexpr std::string_view kInvalidPort = "请填写正确的端口";
inline constexpr std::string_view kSavedRescan = "本次配置保存成功！请各终端【手机/iPad】等重新扫描二维码";
inline constexpr std::string_view kSaved = "保存成功!";
// When the settings could not be written: the dialog stays open.
inline constexpr std::string_view kSaveFailed = "保存失败：无法写入配置，请以管理员身份运行此程序（Linux 下为 root）";
// The settings command after a save: whether the running server took the change.
inline constexpr std::string_view kReloadRequested = "已通知正在运行的打印服务器立即使用新配置";
inline constexpr std::string_view kAppliesAfterRestart =
    "未能通知正在运行的打印服务器，新配置将在打印服务器重新启动后生效";
// The machine identity command, when the identity cannot be stored.
inline constexpr std::string_view kIdentityNotStored = "无法保存本机标识：请以管理员身份运行此程序（Linux 下为 root）";
// The service's state as the service manager shows it (systemctl status),
// e.g. "服务运行中：本地打印，端口 8212，打印机“Receipt”".
inline constexpr std::string_view kStatusServing = "服务运行中：";
inline constexpr std::string_view kStatusWaitingForPrinter = "等待打印机安装，每隔几秒自动重试：";
inline constexpr std::string_view kStatusStartFailedRetrying = "服务启动失败，每隔几秒自动重试：";
inline constexpr std::string_view kStatusSeparator = "；";
inline constexpr std::string_view kStatusPort = "，端口 ";
inline constexpr std::string_view kStatusPrinter = "，打印机“";
inline constexpr std::string_view kStatusPrinterEnd = "”";
inline constexpr std::string_view kStatusStopped = "服务未运行";
// After the printer while serving: "；打印机状态：缺纸".
inline constexpr std::string_view kStatusPrinterState = "；打印机状态：";
inline constexpr std::string_view kNoDefaultPrinter = "There is no default printer currently selected";

// Pairing code dialog ("二维码" is its caption too).
inline constexpr std::string_view kClose = "关闭";
inline constexpr std::string_view kNoPrintMode = "没有配置打印方式，请先进行【程序设置】";
inline constexpr std::string_view kIncompleteSettings = "程序配置不完整，请先进行【程序设置】";
// When the pairing text does not fit the symbol: no picture rather than one
// that cannot be scanned.
inline constexpr std::string_view kPairingTooLong = "地址过长，无法生成二维码：请在【参数设置】中填写较短的地址";

}  // namespace pavix::texts
