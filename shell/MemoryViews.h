/*
 * Implements the main, config and QR-code view interfaces with public fields in place of controls.
 * Each setter writes a field and each getter reads it back, so code can drive these the way it
 * drives a real window and then inspect the fields. The config view holds one map entry for each
 * layout control, filled by its constructor.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uConfig.h"
#include "uMain.h"
#include "uQrCode.h"

// Windows kept in memory: the terminal commands use them as the operator's
// dialogs, and the tests read what the logic did to them.
namespace pavix {

class MemoryMainView : public IMainView {
 public:
  MemoryMainView();
  void SetCaption(MainControl control, const std::string& caption) override { captions[control] = caption; }
  // Lines build up without limit; only DropOldestLogLines removes them.
  void AppendLogLine(const std::string& line) override { log.push_back(line); }
  void DropOldestLogLines(std::size_t count) override;
  void SetWindowVisible(bool visible) override { windowVisible = visible; }
  void SetTrayIconVisible(bool visible) override { trayIconVisible = visible; }
  void SetTrayTip(const std::string& tip) override { trayTip = tip; }

  std::map<MainControl, std::string> captions;
  std::vector<std::string> log;
  bool windowVisible = true;
  bool trayIconVisible = true;  // the tray icon is there from the start
  std::string trayTip;
};

class MemoryConfigView : public IConfigView {
 public:
  struct Control {
    bool checked = false;
    std::string text;
    bool visible = true;
    int top = 0;
  };

  MemoryConfigView();
  // The accessors use at(), so a control missing from the layout throws std::out_of_range instead
  // of adding an entry.
  bool Checked(ConfigControl control) const override { return controls.at(control).checked; }
  void SetChecked(ConfigControl control, bool checked) override;
  std::string Text(ConfigControl control) const override { return controls.at(control).text; }
  void SetText(ConfigControl control, const std::string& text) override { controls.at(control).text = text; }
  void SetVisible(ConfigControl control, bool visible) override { controls.at(control).visible = visible; }
  void SetTop(ConfigControl control, int top) override { controls.at(control).top = top; }
  void SetPrinters(const std::vector<std::string>& names) override;
  int PrinterIndex() const override { return printerIndex; }
  void SetPrinterIndex(int index) override;
  void Close() override { closed = true; }

  // The selected printer's name, "" when none.
  std::string SelectedPrinter() const;

  std::map<ConfigControl, Control> controls;
  std::vector<std::string> printers;
  // -1 means no printer is selected; SetPrinters resets it to -1 and SetPrinterIndex keeps it
  // within the list.
  int printerIndex = -1;
  // Close only sets this flag; the fields stay readable afterwards.
  bool closed = false;
};

class MemoryQrCodeView : public IQrCodeView {
 public:
  void SetPicture(std::unique_ptr<platform::IBitmap> bitmap) override { picture = std::move(bitmap); }
  void Close() override { closed = true; }

  // Owns the last bitmap handed over; a new one destroys the one before.
  std::unique_ptr<platform::IBitmap> picture;
  bool closed = false;
};

}  // namespace pavix
