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
// The saved address (LocalAddr) is no longer one of the PC's, e.g. "本机地址已变更：
// 设置中的地址 203.0.113.5 不在本机现有的地址（192.168.1.7、10.0.0.2）中；…": the
// log line and the pairing dialog's message; the main window's line is shorter.
// {1} the saved address, {2} the PC's addresses joined by the separator, or the word for none.
inline constexpr std::string_view kAddressGone =
    "本机地址已变更：设置中的地址 {1} "
    "不在本机现有的地址（{2}）中；请在【参数设置】中填写本机的新地址，并让各终端【手机/iPad】"
    "重新扫描二维码";
inline constexpr std::string_view kAddressGoneSeparator = "、";
inline constexpr std::string_view kAddressGoneNoAddress = "无";
inline constexpr std::string_view kAddressGoneLabel = "本机已无地址 {1}：请改参数设置并重新扫码";
// The log file: its tray menu item, and the line when it cannot be written
// (the window's log goes on), followed by the file's path.
inline constexpr std::string_view kOpenLogFolder = "打开日志文件夹";
inline constexpr std::string_view kLogFileUnwritable = "日志文件无法写入，日志仅显示在窗口中：";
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
