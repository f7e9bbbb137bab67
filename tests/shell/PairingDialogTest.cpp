// The pairing code dialog: when it opens, the exact payload the app
// deciphers, and what it shows when the code cannot be made.
#include <gtest/gtest.h>

#include <algorithm>

#include "DESUtils.h"
#include "FakeShell.h"
#include "PairingAddress.h"
#include "QRCode.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uQrCode.h"

namespace pavix {
namespace {

// The ESN is fixed so the payload's PESN field is known; at 36 characters it makes the local
// payload exactly 120 bytes (74 up to the port's comma, 8 for the PESN key, 36 for the value, 2 to
// close).
constexpr const char* kEsn = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// The settings with a known identity.
void Store(std::initializer_list<std::pair<const char*, const char*>> values) {
  // The identity is written first and the case's own values after it, so every test reads the same
  // ESN.
  test::StoreSettings({{"ESN", kEsn}});
  test::StoreSettings(values);
}

// Splits on CRLF and returns each piece's length, the piece after the last CRLF included:
// "ab\r\ncd" gives {2, 2}, text ending in CRLF adds a 0 and empty text gives {0}.
std::vector<std::size_t> LineLengths(const std::string& text) {
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  // Each pass measures up to the next CRLF and resumes two bytes past it, so the separators are
  // never counted.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lengths.push_back(end - start);
  }
  lengths.push_back(text.size() - start);
  return lengths;
}

// The fake shell never runs a real dialog: when the QR form would show, the script records what
// the form lists and takes its picture.
class PairingDialog : public ::testing::Test {
 protected:
  PairingDialog() {
    // The picture is moved out of the view so the test still owns it after the dialog is gone.
    shell_.qrCodeScript = [this](TfrmQrCode& form, MemoryQrCodeView& view) {
      shownSettings_ = form.Settings().Lines();
      picture_ = std::move(view.picture);
      // Pressing the button is how ShowQrCodeDialog returns true; tests that clear
      // closeWithButton_ leave the form some other way and get false.
      if (closeWithButton_) form.FlatButton1Click();
    };
  }

  test::FreshSettingsStore store_;
  test::FakeShell shell_;
  bool closeWithButton_ = true;
  std::vector<std::string> shownSettings_;
  std::unique_ptr<platform::IBitmap> picture_;
};

TEST_F(PairingDialog, MissingSettingsKeepTheDialogShut) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    std::string_view message;
  };
  // No mode at all, or a mode with an address but no port, gives the no-mode message; a mode
  // missing its address or its port gives the incomplete-settings message.
  const Case cases[] = {
      {{}, texts::kNoPrintMode},
      {{{"LocalAddr", "192.168.1.5"}, {"LocalPort", "8212"}}, texts::kNoPrintMode},
      {{{"PrinterType", "2"}, {"LocalPort", "8212"}}, texts::kIncompleteSettings},
      {{{"PrinterType", "2"}, {"LocalAddr", "192.168.1.5"}}, texts::kIncompleteSettings},
  };
  for (const Case& c : cases) {
    // Each case gets its own store, so no value from an earlier case is read.
    test::FreshSettingsStore fresh;
    NameValueList list;
    for (const auto& [name, value] : c.settings) list.Add(name, value);
    ASSERT_TRUE(WriteSettings(list));
    shell_.messages.clear();
    EXPECT_FALSE(ShowQrCodeDialog(shell_));
    // The message arrives in the system code page, so the expected text is converted the same way.
    EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(c.message)});
  }
  // The form never opened for any case.
  EXPECT_EQ(shell_.qrCodeShown, 0);
}

TEST_F(PairingDialog, LocalSettingsGiveTheExactPayloadAndAScannableCode) {
  Store({{"PrinterType", "2"}, {"PrinterModelType", "1"}, {"LocalAddr", "192.168.1.5"}, {"LocalPort", "8212"}});
  const std::string payload = PairingPayloadText(ReadPairingSettings(), kEsn);
  EXPECT_EQ(payload, std::string(R"({"QRType":"PCPrinter","Type":2,"Model":1,"Addr":"192.168.1.5","Port":8212,)") +
                         R"("PESN":")" + kEsn + R"("})");
  EXPECT_EQ(payload.size(), 120u);

  // PairingText is what goes into the symbol: the payload DES-CBC enciphered and Base64-encoded in
  // CRLF-separated lines.
  const std::string text = PairingText(ReadPairingSettings());
  // 128 cipher bytes make ceil(128 / 3) = 43 groups of 4 characters, 172 in all, cut as 76 + 76 +
  // 20.
  EXPECT_EQ(LineLengths(text), (std::vector<std::size_t>{76, 76, 20}));
  // The 120-byte payload comes out as 128 bytes, a whole number of DES's 8-byte blocks.
  const std::string cipher = DesCrypt(kPairingKey, payload, kDesEncrypt, kDesCbc, kPairingIv);
  EXPECT_EQ(cipher.size(), 128u);
  EXPECT_EQ(EncodeBase64Lines(cipher), text);

  EXPECT_TRUE(ShowQrCodeDialog(shell_));
  // The order is the form's own listing, with the port ahead of the address, not the order they
  // were stored in.
  EXPECT_EQ(shownSettings_, (std::vector<std::string>{"PrinterType=2", "PrinterModelType=1", "LocalPort=8212",
                                                      "LocalAddr=192.168.1.5"}));
  ASSERT_NE(picture_, nullptr);

  // The picture is the symbol itself, one pixel a module with its quiet zone:
  // the view alone knows how many of its pixels a module may take.
  qr::TQRCode symbol(platform::PortableGraphics(), nullptr);
  // The same text is drawn again into a fresh symbol so the dialog's picture can be compared with
  // it.
  ASSERT_TRUE(DrawPairingSymbol(symbol, text));
  const platform::IBitmap& modules = *symbol.Picture().Bitmap();
  // 57 pixels are 49 modules plus a quiet zone of 4 modules on each side.
  ASSERT_EQ(modules.Width(), 57);
  EXPECT_EQ(symbol.QuietZone(), kPairingQuietZone);
  ASSERT_EQ(picture_->Width(), 57);
  ASSERT_EQ(picture_->Height(), 57);
  EXPECT_TRUE(std::ranges::equal(picture_->Pixels(), modules.Pixels()));

  // As the dialog shows it at 96 DPI: 3 pixels a module, the quiet zone from 24 on, white around.
  const auto shown = PairingPictureAt(platform::PortableGraphics(), *picture_, kPairingPictureSize);
  // In a 220-pixel control, 220 / 57 = 3.86 gives 3 whole pixels a module; 57 × 3 = 171, and (220
  // − 171) / 2 centres it at 24.
  ASSERT_EQ(shown->Width(), 220);
  ASSERT_EQ(shown->Height(), 220);
  for (int y = 0; y < 220; ++y) {
    for (int x = 0; x < 220; ++x) {
      const bool inCode = x >= 24 && x < 24 + 171 && y >= 24 && y < 24 + 171;
      // Integer division by 3 maps each shown pixel back to the module it enlarges.
      const std::uint32_t expected =
          inCode ? modules.Pixels()[(y - 24) / 3 * 57 + (x - 24) / 3] : platform::PixelOf(platform::kWhite);
      ASSERT_EQ(shown->Pixels()[y * 220 + x], expected) << x << "," << y;
    }
  }
}

// Mode 3 is neither refused nor renamed: it reaches the payload as the number 3.
TEST_F(PairingDialog, AnyModeButLocalPassesTheChecksAndTravelsAsItsNumber) {
  Store({{"PrinterType", "3"}, {"PrinterModelType", "1"}, {"LocalAddr", "10.0.0.2"}, {"LocalPort", "8212"}});
  EXPECT_TRUE(ShowQrCodeDialog(shell_));
  EXPECT_NE(picture_, nullptr);
  EXPECT_NE(PairingPayloadText(ReadPairingSettings(), kEsn).find(R"("Type":3,)"), std::string::npos);
}

TEST_F(PairingDialog, CloudModeWithoutAPortShowsTheConversionErrorAndAnEmptyPicture) {
  Store({{"PrinterType", "1"}, {"PrinterModelType", "1"}});
  closeWithButton_ = false;
  // With no port the dialog still opens, reports the failed conversion of the empty port and has
  // no picture to show.
  EXPECT_FALSE(ShowQrCodeDialog(shell_)) << "closed by its title bar";
  EXPECT_EQ(shell_.qrCodeShown, 1);
  EXPECT_EQ(shell_.errors, std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_EQ(picture_, nullptr);
}

TEST_F(PairingDialog, AnAddressTooLongForTheSymbolSaysSoInsteadOfShowingACode) {
  // With a 4-digit port a 26-byte address is the longest that fits version 8 at level L.
  for (const std::string& address : {std::string(26, 'a'), std::string(27, 'a')}) {
    test::FreshSettingsStore fresh;
    Store({{"PrinterType", "2"}, {"PrinterModelType", "1"}, {"LocalPort", "8212"}});
    NameValueList list;
    list.Add("LocalAddr", address);
    ASSERT_TRUE(WriteSettings(list));
    shell_.messages.clear();
    // Cleared so a null picture proves this address drew nothing.
    picture_.reset();
    ShowQrCodeDialog(shell_);
    if (address.size() == 26) {
      EXPECT_TRUE(shell_.messages.empty());
      EXPECT_NE(picture_, nullptr);
    } else {
      EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kPairingTooLong)});
      EXPECT_EQ(picture_, nullptr);
    }
  }
}

TEST_F(PairingDialog, ACodeForAnAddressThePcNoLongerHasIsWarnedOfBeforeItShows) {
  ScopedHostAddressesOverride host([](std::vector<std::string>& addresses) {
    addresses = {"192.168.1.9", "10.0.0.4"};
    return true;
  });
  for (const char* saved : {"203.0.113.5", "10.0.0.4"}) {
    SCOPED_TRACE(saved);
    test::FreshSettingsStore fresh;
    Store({{"PrinterType", "2"}, {"PrinterModelType", "1"}, {"LocalAddr", saved}, {"LocalPort", "8212"}});
    shell_.messages.clear();
    picture_.reset();
    // Replaced so the message count is checked at the moment the form shows, proving the warning
    // came before it.
    shell_.qrCodeScript = [&](TfrmQrCode& form, MemoryQrCodeView& view) {
      // The warning came first: the code is still there for whoever knows better.
      EXPECT_EQ(shell_.messages.size(), saved == std::string("203.0.113.5") ? 1u : 0u);
      picture_ = std::move(view.picture);
      form.FlatButton1Click();
    };
    EXPECT_TRUE(ShowQrCodeDialog(shell_));
    EXPECT_NE(picture_, nullptr);
    if (saved == std::string("203.0.113.5")) {
      EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(
                                     AddressGoneText("203.0.113.5", {"192.168.1.9", "10.0.0.4"}))});
    } else {
      EXPECT_TRUE(shell_.messages.empty());
    }
  }
}

}  // namespace
}  // namespace pavix
