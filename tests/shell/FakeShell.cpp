/*
 * Runs FakeShell's dialogs and main window without a real toolkit. Each dialog run attaches the
 * form to a new in-memory view, shows it through RunUiAction and then lets the test's script act;
 * the result is true only when the form closed its view with a true ModalResult. The main window
 * gets a MemoryMainView that the fake owns. The message loop shows that window once and then runs
 * whileRunning, so CreateMainWindow must come first.
 */
#include "FakeShell.h"

#include <gtest/gtest.h>

#include "uCommon.h"

namespace pavix::test {

namespace {

// The dialog opened on an in-memory view, then the test's script.
template <class View, class Form, class Script>
bool RunScripted(IShell& shell, Form& form, const Script& script, int& shown) {
  // The count rises before showing, so a cancelled dialog is still counted.
  ++shown;
  View view;
  form.Attach(view);
  RunUiAction(shell, [&] { form.FormShow(); });
  // With no script nothing closes the view, so the run counts as cancelled.
  if (script) script(form, view);
  return view.closed && form.ModalResult;
}

}  // namespace

bool FakeShell::RunConfigDialog(TfrmConfig& form) {
  return RunScripted<MemoryConfigView>(*this, form, configScript, configShown);
}

bool FakeShell::RunQrCodeDialog(TfrmQrCode& form) {
  return RunScripted<MemoryQrCodeView>(*this, form, qrCodeScript, qrCodeShown);
}

// The form is kept for RunMessageLoop, and any earlier view is replaced.
IMainView& FakeShell::CreateMainWindow(TfrmMain& form) {
  mainForm = &form;
  mainView = std::make_unique<MemoryMainView>();
  return *mainView;
}

int FakeShell::RunMessageLoop() {
  RunUiAction(*this, [this] { mainForm->FormShow(); });
  if (whileRunning) RunUiAction(*this, [this] { whileRunning(*mainForm, *mainView); });
  // Terminate's exit code, or 0 when it was never called.
  return terminated.value_or(0);
}

void StoreSettings(std::initializer_list<std::pair<const char*, const char*>> values) {
  NameValueList list;
  for (const auto& [name, value] : values) list.Add(name, value);
  // A fatal assertion here returns only from this helper, as gtest does for void helpers.
  ASSERT_TRUE(WriteSettings(list));
}

}  // namespace pavix::test
