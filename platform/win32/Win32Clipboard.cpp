// The clipboard of Windows: text, bitmap, enhanced metafile and metafile
// picture formats, and change notification through the clipboard viewer chain.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "Clipboard.h"
#include "Exception.h"
#include "GdiMetafile.h"
#include "SystemWide.h"
#include "Win32ErrorText.h"

namespace pavix::platform {

namespace {

// Builds the message from the step name and the thread's last error, so it must be called right
// after the failing call, before another call can change that error.
[[noreturn]] void Fail(const std::string& step) { throw Exception(step + ": " + Win32ErrorText(::GetLastError())); }

// Deleter for UniqueWindow; in a watch, the window is destroyed only after the destructor body has
// unlinked it from the viewer chain, because members are destroyed after the body runs.
struct WindowDestroyer {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// Frees a global block only while a UniqueGlobal still owns it; Put releases ownership once the
// system has taken the block.
struct GlobalFreer {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<void, GlobalFreer>;

// Deletes an old-style metafile that never reached the clipboard, for example when a later step in
// PutMetafilePicture throws.
struct MetafileDeleter {
  void operator()(HMETAFILE metafile) const { ::DeleteMetaFile(metafile); }
};
using UniqueMetafile = std::unique_ptr<std::remove_pointer_t<HMETAFILE>, MetafileDeleter>;

// Registered once per process by CreateHiddenWindow and shared by the owner window and every watch
// window.
constexpr char kWindowClass[] = "PavixClipboardWindow";

// The window procedure of the hidden windows: clipboard viewers find their
// watch through the window's user data.
LRESULT CALLBACK ClipboardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class is registered in a static initializer, so it runs once per process. `owner` is stored
// in the window's user data for ClipboardWindowProc; the clipboard's owner window passes null and
// so gets only default handling.
UniqueWindow CreateHiddenWindow(void* owner) {
  static const ATOM atom = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ClipboardWindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return ::RegisterClassA(&windowClass);
  }();
  // A failed registration leaves the cached atom at 0, so every later call throws too.
  if (atom == 0) Fail("RegisterClass");
  // A top-level window that is never shown: message-only windows cannot join
  // the viewer chain.
  UniqueWindow window(::CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr));
  if (!window) Fail("CreateWindowEx");
  ::SetWindowLongPtrA(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

// Open for the length of a scope. Another program may hold it for a moment.
class OpenedClipboard {
 public:
  // Up to eleven attempts with a 20 ms sleep after each of the first ten failures. If attempt 10
  // also fails, it throws after about 200 ms of waiting.
  explicit OpenedClipboard(HWND owner) {
    for (int attempt = 0; !::OpenClipboard(owner); ++attempt) {
      if (attempt == 10) Fail("OpenClipboard");
      ::Sleep(20);
    }
  }
  // Closes on every way out of the scope, including a throw after the clipboard was opened.
  ~OpenedClipboard() { ::CloseClipboard(); }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

class Win32ClipboardWatch final : public IClipboardWatch {
 public:
  // Members start in declaration order, so changed_ and failed_ are set before the window exists,
  // and next_ is null before the first notification arrives.
  Win32ClipboardWatch(std::function<void()> changed, std::function<void(const std::exception&)> failed)
      : changed_(std::move(changed)), failed_(std::move(failed)), window_(CreateHiddenWindow(this)) {
    // Joining the chain sends the first change notification at once.
    ::SetLastError(0);
    next_ = ::SetClipboardViewer(window_.get());
    // A null result also means this window is the only viewer, so only a nonzero last error counts
    // as failure; that is why the error was cleared first.
    if (next_ == nullptr && ::GetLastError() != 0) Fail("SetClipboardViewer");
  }
  // Passing next_ lets the system link the windows on either side of this one, so the rest of the
  // chain survives.
  ~Win32ClipboardWatch() override { ::ChangeClipboardChain(window_.get(), next_); }
  Win32ClipboardWatch(const Win32ClipboardWatch&) = delete;
  Win32ClipboardWatch& operator=(const Win32ClipboardWatch&) = delete;

  // Each viewer must pass both chain messages on to next_, or viewers later in the chain stop
  // hearing of changes.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_DRAWCLIPBOARD:
        Guarded([this] { changed_(); });
        // Passed on even when changed_ throws, because Guarded has already caught the exception.
        if (next_ != nullptr) ::SendMessageA(next_, message, wParam, lParam);
        return 0;
      case WM_CHANGECBCHAIN:
        // wParam is the window leaving the chain and lParam its successor: if ours leaves, its
        // successor becomes our next.
        if (reinterpret_cast<HWND>(wParam) == next_) {
          next_ = reinterpret_cast<HWND>(lParam);
        } else if (next_ != nullptr) {
          ::SendMessageA(next_, message, wParam, lParam);
        }
        return 0;
      default: return ::DefWindowProcA(window_.get(), message, wParam, lParam);
    }
  }

 private:
  // No exception may cross the system's message dispatch.
  template <typename F>
  void Guarded(F&& work) {
    try {
      work();
    } catch (const std::exception& error) {
      // With no failed_ callback, the error is dropped.
      if (failed_) failed_(error);
    } catch (...) {
      if (failed_) failed_(Exception("unknown error in a clipboard notification"));
    }
  }

  std::function<void()> changed_;
  std::function<void(const std::exception&)> failed_;
  UniqueWindow window_;
  HWND next_ = nullptr;
};

LRESULT CALLBACK ClipboardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the owner window and for messages that arrive before the user data is set.
  auto* watch = reinterpret_cast<Win32ClipboardWatch*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (watch == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
  return watch->Handle(message, wParam, lParam);
}

// Only a GdiMetafile carries a system handle the clipboard can take.
const GdiMetafile& SystemMetafile(const IMetafile& metafile) {
  const auto* gdi = dynamic_cast<const GdiMetafile*>(&metafile);
  if (gdi == nullptr) throw Exception("the clipboard takes only metafiles recorded by the system");
  return *gdi;
}

class Win32Clipboard final : public IClipboard {
 public:
  // Reads only the UTF-16 format and converts it with SystemFromWide; nullopt when no text is on
  // the clipboard or the system hands out no data.
  std::optional<std::string> Text() override {
    const OpenedClipboard open(Owner());
    // The wide form: the 8-bit one is in the ANSI code page, which need
    // not be the program's.
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::nullopt;
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) return std::nullopt;
    const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
    if (text == nullptr) return std::nullopt;
    // Bounded by the block size in case the text has no terminator: a 12-byte block with "abc" and
    // a NUL gives 3 units.
    const std::wstring_view wide(text, wcsnlen(text, ::GlobalSize(data) / sizeof(wchar_t)));
    std::string result = SystemFromWide(wide);
    ::GlobalUnlock(data);
    return result;
  }

  void PutText(const std::string& text) override {
    const std::wstring wide = WideFromSystem(text);
    // Counts the terminator: "ab" is 2 units plus 1, times 2 bytes = 6 bytes, which c_str()
    // supplies with its NUL.
    const std::size_t size = (wide.size() + 1) * sizeof(wchar_t);
    UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory) Fail("GlobalAlloc");
    auto* units = static_cast<wchar_t*>(::GlobalLock(memory.get()));
    std::memcpy(units, wide.c_str(), size);
    ::GlobalUnlock(memory.get());
    Put(CF_UNICODETEXT, std::move(memory));
  }

  void PutBitmap(const IBitmap& bitmap) override {
    const ScreenDc screen;
    // Compatible with the screen, so the bitmap takes the screen's format, and SetDIBits converts
    // the 32-bit pixels into it.
    UniqueBitmap handle(::CreateCompatibleBitmap(screen.get(), bitmap.Width(), bitmap.Height()));
    if (!handle) Fail("CreateCompatibleBitmap");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.Width();
    // A negative height makes the rows top-down, so the first row of Pixels() becomes the top of
    // the image.
    info.bmiHeader.biHeight = -bitmap.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Returns the number of lines copied, and 0 when none were.
    if (::SetDIBits(screen.get(), handle.get(), 0, static_cast<UINT>(bitmap.Height()), bitmap.Pixels().data(), &info,
                    DIB_RGB_COLORS) == 0) {
      Fail("SetDIBits");
    }
    Put(CF_BITMAP, std::move(handle));
  }

  void PutEnhancedMetafile(const IMetafile& metafile) override {
    // The copy goes to the clipboard, so the caller's metafile keeps its own handle.
    UniqueEnhMetafile copy(::CopyEnhMetaFileA(SystemMetafile(metafile).Handle(), nullptr));
    if (!copy) Fail("CopyEnhMetaFile");
    Put(CF_ENHMETAFILE, std::move(copy));
  }

  void PutMetafilePicture(const IMetafile& metafile) override {
    const ScreenDc screen;
    const HENHMETAFILE source = SystemMetafile(metafile).Handle();
    // The first call, without a buffer, only reports the size; the second fills the buffer.
    const UINT size = ::GetWinMetaFileBits(source, 0, nullptr, MM_ANISOTROPIC, screen.get());
    if (size == 0) Fail("GetWinMetaFileBits");
    std::vector<BYTE> bits(size);
    ::GetWinMetaFileBits(source, size, bits.data(), MM_ANISOTROPIC, screen.get());
    UniqueMetafile old(::SetMetaFileBitsEx(size, bits.data()));
    if (!old) Fail("SetMetaFileBitsEx");
    UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT)));
    if (!block) Fail("GlobalAlloc");
    auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block.get()));
    picture->mm = MM_ANISOTROPIC;
    // Extents are taken from the metafile's pixel size, converted through the screen's device
    // context.
    picture->xExt = ScreenPixelsToHundredthsMm(screen.get(), metafile.Width(), true);
    picture->yExt = ScreenPixelsToHundredthsMm(screen.get(), metafile.Height(), false);
    picture->hMF = old.get();
    ::GlobalUnlock(block.get());
    Put(CF_METAFILEPICT, std::move(block));
    // The block on the clipboard now owns the metafile too.
    old.release();
  }

  // Each watch gets its own hidden window and its own link in the viewer chain.
  std::unique_ptr<IClipboardWatch> Watch(std::function<void()> changed,
                                         std::function<void(const std::exception&)> failed) override {
    return std::make_unique<Win32ClipboardWatch>(std::move(changed), std::move(failed));
  }

 private:
  // Emptying the clipboard makes the opening window its owner; without an
  // owner the system refuses the data.
  HWND Owner() {
    // Created on first use and kept for the life of the clipboard object; its null user data keeps
    // it out of the watch logic.
    if (!owner_) owner_ = CreateHiddenWindow(nullptr);
    return owner_.get();
  }

  // The system owns `data` once it is placed; until then its owner frees it.
  template <typename Handle>
  void Put(UINT format, Handle data) {
    // If any step throws, `data` still owns the handle and frees it.
    const OpenedClipboard open(Owner());
    if (!::EmptyClipboard()) Fail("EmptyClipboard");
    if (::SetClipboardData(format, data.get()) == nullptr) Fail("SetClipboardData");
    // Ownership is given up only after SetClipboardData has succeeded.
    data.release();
  }

  UniqueWindow owner_;
};

}  // namespace

// One instance per process, built on the first call.
IClipboard* SystemClipboard() {
  static Win32Clipboard clipboard;
  return &clipboard;
}

}  // namespace pavix::platform
