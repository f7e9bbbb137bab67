#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The fixed user-visible texts, kept here in UTF-8 and handed to the rest of
// the program in the system code page, where settings, captions and log lines
// live.
namespace pavix::texts {

// Name of the autostart entry.
inline constexpr std::string_view kAutoStartEntryName = "Melvo手机版打印服务器";
// Shown when the autostart entry cannot be written.
inline constexpr std::string_view kRunAsAdministrator = "程序启动失败：请以管理员身份运行此程序";
// Logged, followed by the system's reason, when the log-on task that starts
// the program where UAC is on cannot be registered.
inline constexpr std::string_view kLogonTaskFailed = "开机自启动任务注册失败：";
// Logged, followed by the system's reason, when the firewall rule for phones
// cannot be made sure of; printing on the PC itself goes on.
inline constexpr std::string_view kFirewallRuleFailed = "防火墙规则设置失败，手机可能无法连接本机：";
// Logged at start for each enabled inbound block rule that covers the program
// or its port, with the rule's name: it wins over the
// program's own rule, often left by a "Cancel" in Windows' security alert.
inline constexpr std::string_view kFirewallBlockRule =
    "防火墙规则【{1}】阻止了连接本机，删除该规则之前手机无法连接本机";

// Log lines of the local print endpoint.
inline constexpr std::string_view kLocalEmptyJobReceived = "本地打印：收到空打印指令";
inline constexpr std::string_view kLocalJobReceived = "本地打印：收到打印指令";
inline constexpr std::string_view kLocalJobSent = "本地打印：已发送打印数据到打印机";
// RetMessage of the local endpoint's replies; the failure text is followed
// by the error's message.
inline constexpr std::string_view kPrintSucceeded = "打印成功";
inline constexpr std::string_view kPrintFailedPrefix = "打印失败:";
// The local endpoint's reply to a request from a web page (a browser's
// cross-site request, or a host name the PC does not go by), after the
// failure text; the log line names where it came from.
inline constexpr std::string_view kWebPageRequestRefused = "不接受来自网页的打印请求";
inline constexpr std::string_view kLocalOriginRefusedPrefix = "本地打印：已拒绝来自网页的打印请求，来源：";
inline constexpr std::string_view kLocalHostRefusedPrefix = "本地打印：已拒绝发往其他主机名的打印请求，主机名：";

// A job the printer did not take, as whole sentences: {1} the printer's name,
// {2} why (kBecause...), {3} how many copies printed (kCopiesPrinted, or
// nothing when none did). The local reply and both channels' log lines use them.
inline constexpr std::string_view kLocalPrintFailedPrefix = "本地打印：打印失败:";
inline constexpr std::string_view kNotTakenWithdrawn =
    "打印机【{1}】没有接收此单据{2}{3}，已撤销，请检查打印机后重新发送";
inline constexpr std::string_view kNotTakenRestWithdrawn =
    "打印机【{1}】没有接收此单据{2}{3}，其余已撤销，请检查打印机";
inline constexpr std::string_view kNotTakenStillQueued =
    "打印机【{1}】没有接收此单据{2}{3}，撤销失败，单据可能稍后打印";
// {1} printed of {2} copies.
inline constexpr std::string_view kCopiesPrinted = "，已打印 {1} 份（共 {2} 份）";
inline constexpr std::string_view kCloudNotTakenYet =
    "云打印：打印机【{1}】暂未接收单据{2}，单据保留在打印队列中，打印机恢复后将自动打印";
// A copy that the printer was being sent when it stalled. Part of the ticket
// may be on paper, so a resend could print it twice.
inline constexpr std::string_view kPartlyTakenRestWithdrawn =
    "打印机【{1}】接收此单据时中断{2}{3}，可能已打印部分内容，其余部分已撤销，请先检查打印机再决定是否重新发送";
inline constexpr std::string_view kPartlyTakenRestQueued =
    "打印机【{1}】接收此单据时中断{2}{3}，可能已打印部分内容，撤销失败，其余部分可能稍后打印，请检查打印机";
inline constexpr std::string_view kCloudPartlyTaken =
    "云打印：打印机【{1}】接收此单据时中断{2}，可能已打印部分内容，单据保留在打印队列中，请检查打印机";
// A copy that someone cancelled in the print queue (or the spooler aborted):
// it will never print.
inline constexpr std::string_view kCancelledInQueueResend =
    "打印机【{1}】的单据已在打印队列中被取消，不会打印{3}，如需打印请重新发送";
inline constexpr std::string_view kCancelledRestQueued =
    "打印机【{1}】的单据已在打印队列中被取消，不会打印{3}，其余份数撤销失败，可能稍后打印";
inline constexpr std::string_view kCloudCancelledInQueue = "云打印：打印机【{1}】的单据已在打印队列中被取消，不会打印";
// Why, as far as the spooler says: {1} the cause below, {2} the spooler's own words.
inline constexpr std::string_view kBecause = "（{1}）";
inline constexpr std::string_view kBecauseInWords = "（{1}：{2}）";
inline constexpr std::string_view kBecauseOffline = "打印机离线";
inline constexpr std::string_view kBecausePaused = "打印队列已暂停";
inline constexpr std::string_view kBecauseOutOfPaper = "打印机缺纸";
inline constexpr std::string_view kBecauseError = "打印机故障";
inline constexpr std::string_view kBecauseCancelled = "单据已在打印队列中被取消";
inline constexpr std::string_view kBecauseNoProgress = "打印机长时间无响应";
inline constexpr std::string_view kBecauseServiceStopped = "打印服务已停止";
// A step of a copy that the spooler refused: {1} the printer's name; the
// spooler's words, when it gave any, follow in kSpoolerSays.
inline constexpr std::string_view kPrinterCannotOpen = "打印机【{1}】无法打开";
inline constexpr std::string_view kPrinterCannotStartDocument = "打印机【{1}】无法开始打印单据";
inline constexpr std::string_view kPrinterCannotStartPage = "打印机【{1}】无法开始新的一页";
inline constexpr std::string_view kPrinterRejectedData = "打印机【{1}】拒收了打印数据";
// {2} bytes taken of {3}.
inline constexpr std::string_view kPrinterTookPart = "打印机【{1}】只接收了 {3} 字节中的 {2} 字节";
inline constexpr std::string_view kPrinterCannotEndPage = "打印机【{1}】无法结束当前页";
inline constexpr std::string_view kPrinterCannotEndDocument = "打印机【{1}】无法结束打印单据";
inline constexpr std::string_view kSpoolerSays = "（系统提示：{1}）";
inline constexpr std::string_view kNoPrinterConfigured = "尚未选择打印机，请在参数设置中选择打印机";
// Which of several copies failed: {1} of {2}. Then kCopiesPrinted, and
// this when the copies before could not be withdrawn.
inline constexpr std::string_view kCopyOfCopies = "（第 {1} 份，共 {2} 份）";
inline constexpr std::string_view kEarlierCopiesStillQueued = "，撤销失败，单据可能稍后打印";

// Log lines of the cloud print channel: an error is the prefix and its text,
// then the reconnect line (note its ASCII colon).
inline constexpr std::string_view kCloudErrorPrefix = "云打印错误：";
inline constexpr std::string_view kCloudReconnecting = "云打印:开始重连云端";
inline constexpr std::string_view kCloudJobReceived = "云打印：收到云端指令";
inline constexpr std::string_view kCloudJobSent = "云打印：已发送打印数据到打印机";
// A cloud message that could not be handled: the prefix and the reason, as
// the local endpoint's failure line.
inline constexpr std::string_view kCloudPrintFailedPrefix = "云打印：打印失败:";
// The link to the cloud: once when it is lost without an error to show
// (an error is shown as the error line instead), once when it works again;
// the retries between are silent.
inline constexpr std::string_view kCloudLinkLost = "云打印：与云端的连接已断开，正在自动重连";
inline constexpr std::string_view kCloudLinkRestored = "云打印：已重新连接云端";
// Reason of dropping a link whose jobs arrive faster than they print.
inline constexpr std::string_view kCloudBacklogFull = "待打印的云端指令过多，暂停接收";

// Log lines of the service controller.
inline constexpr std::string_view kConfigureFirst = "请先进行参数设置";
inline constexpr std::string_view kPrinterNotFound = "没有找到打印机，请检查配置是否正确";
inline constexpr std::string_view kServiceStarted = "服务成功启动";
inline constexpr std::string_view kServiceStopped = "服务已停止";
// A start that could not serve: the prefix and the error's text, then once
// the line that says it is tried again by itself.
inline constexpr std::string_view kServiceStartFailedPrefix = "服务启动失败：";
inline constexpr std::string_view kServiceWillRetry = "服务暂未启动，每隔几秒自动重试，直到成功或停止服务";

// The settings file cannot be used as it stands; nothing was written to it.
// A damaged file: the file, the line and what is wrong there (one of the reasons below).
inline constexpr std::string_view kSettingsFileDamaged = "设置文件有误，未作任何改动：{1} 第 {2} 行：{3}";
inline constexpr std::string_view kSettingsFileNoHeader = "第一行应为 Windows Registry Editor Version 5.00";
inline constexpr std::string_view kSettingsFileBadEncoding = "文字编码无效（应为 UTF-8 或带 BOM 的 UTF-16LE）";
inline constexpr std::string_view kSettingsFileUnknownLine = "无法识别此行";
inline constexpr std::string_view kSettingsFileUnclosedKey = "键名缺少 ]";
inline constexpr std::string_view kSettingsFileUnclosedText = "引号没有结束";
inline constexpr std::string_view kSettingsFileBadData = "值的数据无效或不完整";
// A file that cannot be read at all: the file, the system's reason.
inline constexpr std::string_view kSettingsFileUnreadable = "设置文件无法读取：{1} ({2})";
// The program was asked to end while it read a long settings file.
inline constexpr std::string_view kSettingsFileReadStopped = "收到停止请求，设置文件未读完：{1}";
// The log could not keep up (a full output pipe, a window that does not
// answer): the prefix, then how many lines were left out at this place.
inline constexpr std::string_view kLogLinesNotShownPrefix = "日志输出受阻，此处未能显示的日志行数：";

// The configured printer's state, as the spooler tells it while the service
// runs. A change is logged with the printer's name and the state, or
// kPrinterBackToNormal once it is ready again.
inline constexpr std::string_view kPrinterLine = "打印机【{1}】：{2}";
inline constexpr std::string_view kPrinterBackToNormal = "已恢复正常";
inline constexpr std::string_view kPrinterStateReady = "正常";
inline constexpr std::string_view kPrinterStateOffline = "脱机";
inline constexpr std::string_view kPrinterStatePaused = "已暂停";
inline constexpr std::string_view kPrinterStateOutOfPaper = "缺纸";
inline constexpr std::string_view kPrinterStateDoorOpen = "舱门或机盖未关";
inline constexpr std::string_view kPrinterStateError = "故障";
inline constexpr std::string_view kPrinterStateUnknown = "状态未知";

// `text` (one of the constants above) in the system code page.
std::string ToSystemCodePage(std::string_view text);

// `sentence` (one of the constants above) in the system code page, with each
// place {1} ... {9} filled with the value of that number (system code page),
// and a place without a value left empty.
std::string FillIn(std::string_view sentence, std::initializer_list<std::string_view> values);
// The same where the whole text stays UTF-8 (values in UTF-8 too).
std::string FillInUtf8(std::string_view sentence, std::initializer_list<std::string_view> values);

}  // namespace pavix::texts
