// The container lets go of the control inside the message processing of
// Init's pass: a message of the container's own, posted before the call,
// is handled there and drops the container's last reference (once with the
// full close, once by releasing only). The control lives until Init has
// returned (an advise sink it holds tells), then goes, writing PLC state 0;
// nothing crashes.
#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>

#include "advise_sink.h"
#include "check.h"
#include "dispatch.h"
#include "testhost/ole_container.h"
#include "plant.h"

using kwtest::format;

namespace {

kwtest::Checks checks;

const std::wstring kState = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";
constexpr short kBefore = 9;  // a value the control never writes
constexpr UINT kLetGo = WM_APP + 1;

std::function<void()> onLetGo;

LRESULT CALLBACK messengerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kLetGo && onLetGo) {
    auto action = std::move(onLetGo);
    onLetGo = nullptr;
    action();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeMessenger() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = messengerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KwReleaseInInit";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

void releaseInsideInit(HWND messenger, kwtest::Plant& plant, const char* how,
                       const std::function<void(kwtest::OleContainer&)>& letGo) {
  kwtest::OleContainer container;
  kwtest::OleContainer::Options options;
  options.inPlaceOnly = true;
  HRESULT hr = container.create(L"KW_OCR.OCR", options);
  if (!checks.check(SUCCEEDED(hr) && container.dispatch(), format("%s: the control is placed", how),
                    format("0x%08lx", hr)))
    return;
  // Held by the control's advise holder for as long as the control lives.
  kwtest::AdviseSink sink;
  {
    Microsoft::WRL::ComPtr<IOleObject> object;
    DWORD connection = 0;
    container.control()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()));
    if (!checks.check(object && SUCCEEDED(object->Advise(&sink, &connection)), format("%s: a sink is advised", how)))
      return;
  }

  bool released = false;
  bool aliveAtRelease = false;
  onLetGo = [&] {
    letGo(container);
    released = true;
    aliveAtRelease = sink.held();
    // Init's pass wrote the state already; the teardown writes it again.
    plant.setPlcI2(kState, kBefore);
  };
  PostMessageW(messenger, kLetGo, 0, 0);

  // No reference of the test's own: the container's was the last.
  IDispatch* control = container.dispatch();
  short number = 7, current = 1;
  BSTR name = SysAllocString(L"Pack");
  hr = kwtest::callInit(control, number, current, name);
  SysFreeString(name);
  control = nullptr;

  checks.check(released, format("%s: the container let go inside Init's message processing", how));
  checks.check(SUCCEEDED(hr), format("%s: Init returns normally", how), format("0x%08lx", hr));
  checks.check(aliveAtRelease, format("%s: the control lived on while Init ran", how));
  checks.check(!sink.held(), format("%s: once Init returned the control was destroyed", how));
  checks.check(plant.plcI2(kState) == 0, format("%s: its teardown wrote PLC state 0", how),
               format("%d", plant.plcI2(kState)));
}

}  // namespace

int wmain() {
  if (!checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize")) return checks.exitCode();
  kwtest::Plant plant;
  if (!checks.check(plant.open(L"VSXServerLib.VSXGlobal"), "the simulated server's global object is created"))
    return checks.exitCode();
  plant.setStationStatus(1);
  HWND messenger = makeMessenger();
  if (!checks.check(messenger != nullptr, "the test's message window is made")) return checks.exitCode();

  releaseInsideInit(messenger, plant, "close", [](kwtest::OleContainer& c) { c.close(); });
  releaseInsideInit(messenger, plant, "release only", [](kwtest::OleContainer& c) { c.releaseReferences(); });

  DestroyWindow(messenger);
  OleUninitialize();
  return checks.exitCode();
}
