// The component on the system clipboard: its picture goes out in the form the
// host chose, and the watch loads text that another program puts there.
#include <windows.h>
#include <gtest/gtest.h>

#include "QRCode.h"
#include "SymbolPictures.h"

namespace pavix::qr {
namespace {

// Dispatches every queued message without waiting, so that clipboard change notices reach the
// component before the test reads its code.
void PumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
}

// Opens the clipboard with no owner only to ask about one format; if another program holds it
// open, the answer is false rather than a wait.
bool Available(UINT format) {
  if (!::OpenClipboard(nullptr)) return false;
  const bool available = ::IsClipboardFormatAvailable(format);
  ::CloseClipboard();
  return available;
}

class ClipboardComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zero-size popup of the built-in STATIC class shows whether windows can be made at all; if
    // not, every test here is skipped.
    HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "no window can be created here (headless Wine without the null driver)";
    ::DestroyWindow(probe);
  }
};

TEST_F(ClipboardComponent, CopiesInEachPictureFormat) {
  TQRCode qr;
  qr.SetVersion(8);
  qr.SetCode(pictures::PairingText());
  const std::pair<TPictures, UINT> cases[] = {
      {TPictures::picBMP, CF_BITMAP}, {TPictures::picEMF, CF_ENHMETAFILE}, {TPictures::picWMF, CF_METAFILEPICT}};
  for (const auto& [picture, format] : cases) {
    qr.SetSymbolPicture(picture);
    ASSERT_TRUE(qr.SymbolDisped());
    qr.CopyToClipboard();
    EXPECT_TRUE(Available(format)) << static_cast<int>(picture);
  }
}

TEST_F(ClipboardComponent, WatchLoadsTextFromOtherPrograms) {
  platform::IClipboard& clipboard = *platform::SystemClipboard();
  clipboard.PutText("before the watch");
  PumpMessages();
  TQRCode qr;
  std::vector<bool> watched;
  qr.OnChangedCode = [&](TQRCode&, bool watch) { watched.push_back(watch); };
  qr.SetClipWatch(true);
  PumpMessages();
  // Text already on the clipboard when the watch starts is not loaded; only a later change is.
  EXPECT_TRUE(qr.Code().empty());
  clipboard.PutText("\xB4\xF2\xD3\xA1");
  PumpMessages();
  EXPECT_EQ(qr.Code(), "\xB4\xF2\xD3\xA1");
  // One change gives exactly one OnChangedCode call, with its flag true.
  EXPECT_EQ(watched, std::vector<bool>{true});
  qr.SetClipWatch(false);
  clipboard.PutText("after");
  PumpMessages();
  // With the watch off, clipboard changes leave the code as it was.
  EXPECT_EQ(qr.Code(), "\xB4\xF2\xD3\xA1");
}

}  // namespace
}  // namespace pavix::qr
