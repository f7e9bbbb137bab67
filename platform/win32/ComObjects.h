#pragma once

// Small owners for the COM objects the scheduler and firewall back-ends use:
// the apartment of the calling thread, interface pointers and BSTRs.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "SystemWide.h"
#include "Win32ErrorText.h"

namespace pavix::platform {

// COM for the calling thread while it lives; a thread that has COM already
// (in whichever apartment) keeps it as it is.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* operator->() const { return pointer_; }
  T* Get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For the out-parameter of a call; what was held is released first.
  T** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }

 private:
  T* pointer_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& text) : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  // From text in the system code page.
  static Bstr FromSystem(std::string_view text) { return Bstr(WideFromSystem(text)); }
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR Get() const { return text_; }
  BSTR* Put() {
    ::SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  // The text in the system code page; empty for a null BSTR.
  std::string ToSystem() const {
    if (text_ == nullptr) return "";
    return SystemFromWide(std::wstring_view(text_, ::SysStringLen(text_)));
  }

 private:
  BSTR text_ = nullptr;
};

// "what: the system's message (0x8007xxxx)" for a failed call.
inline std::string ComErrorText(const char* what, HRESULT result) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + ": " + Win32ErrorText(static_cast<unsigned long>(result)) + " (" + code + ")";
}

}  // namespace pavix::platform
