/*
 * In-memory windows start from the same layout tables a toolkit window is built from, then change
 * only through the view interface calls. The main view's captions are converted to the system code
 * page. The config view keeps an edit box's layout caption as its text and gives other kinds none.
 */
#include "MemoryViews.h"

#include <algorithm>

namespace pavix {

MemoryMainView::MemoryMainView() {
  for (const auto& control : kMainLayout) captions[control.id] = texts::ToSystemCodePage(control.caption);
}

void MemoryMainView::DropOldestLogLines(std::size_t count) {
  // The count is clamped to the log's size, so dropping more lines than exist empties the log
  // instead of failing.
  log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(count, log.size())));
}

MemoryConfigView::MemoryConfigView() {
  for (const auto& control : kConfigLayout) {
    const bool edit = control.kind == ControlKind::Edit;
    controls[control.id] = {control.checked, edit ? std::string(control.caption) : std::string(), control.visible,
                            control.top};
  }
}

void MemoryConfigView::SetChecked(ConfigControl control, bool checked) {
  controls.at(control).checked = checked;
  // The two radio buttons are one group.
  if (checked && control == ConfigControl::RadioButton1) controls.at(ConfigControl::RadioButton2).checked = false;
  if (checked && control == ConfigControl::RadioButton2) controls.at(ConfigControl::RadioButton1).checked = false;
}

void MemoryConfigView::SetPrinters(const std::vector<std::string>& names) {
  printers = names;
  // A new list clears the selection, since an old index could point at another name.
  printerIndex = -1;
}

void MemoryConfigView::SetPrinterIndex(int index) {
  // Any index outside the list, such as 3 with two printers, becomes -1.
  printerIndex = index >= 0 && static_cast<std::size_t>(index) < printers.size() ? index : -1;
}

std::string MemoryConfigView::SelectedPrinter() const {
  return printerIndex >= 0 ? printers[static_cast<std::size_t>(printerIndex)] : std::string();
}

}  // namespace pavix
