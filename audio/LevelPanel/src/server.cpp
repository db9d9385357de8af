// The panel's automation object: every instance in a process drives the one panel.
#include <memory>

#include "audio/names.h"
#include "panel.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"

namespace {

using audio::levelpanel::VolumePanelDlg;

constexpr CLSID CLSID_MixerWindow2 = platform::com::guid("{74F2B705-254A-11D2-9F84-08002BE739EB}");

// The process's one panel, made on the first call that needs it.
std::unique_ptr<VolumePanelDlg>& panel() {
  // Built on first use and kept until the process ends; releasing the automation objects leaves
  // the panel and its window alone.
  static std::unique_ptr<VolumePanelDlg> p;
  return p;
}
VolumePanelDlg* make_panel() {
  // The panel's constructor reads the machine's settings, so they are fixed by the first call that
  // gets here.
  if (!panel()) panel() = std::make_unique<VolumePanelDlg>();
  return panel().get();
}

class MixerWindow2 final : public platform::com::DispatchObject<IDispatch> {
 public:
  explicit MixerWindow2(IUnknown* outer) : DispatchObject(outer) {}

 protected:
  std::span<const Name> DispatchNames() override {
    static const Name names[] = {{"fShow", 1},
                                 {"fHide", 2},
                                 {"fIsShown", 3},
                                 {"fSetUsingDeviceType", 4},
                                 {"fGetUsingDeviceType", 5},
                                 {"fMuteAllDeviceExceptUsingOne", 6},
                                 {"fRestoreMutingStatus", 7}};
    return names;
  }
  HRESULT InvokeMember(DISPID id, WORD flags, const platform::com::DispArgs& args, VARIANT* result,
                       EXCEPINFO*) override {
    // The id, argument count and types are all checked before make_panel, so a malformed call
    // never creates the panel.
    if (id < 1 || id > 7 || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const UINT want = (id == 4 || id == 5) ? 1 : 0;
    if (args.count() != want) return DISP_E_BADPARAMCOUNT;
    SHORT type = 0;
    if (id == 4 && FAILED(args.get_short(0, &type))) return DISP_E_TYPEMISMATCH;
    // The answer is written through piVal, so the argument must be exactly a reference to a short.
    if (id == 5 && args[0].vt != (VT_I2 | VT_BYREF)) return DISP_E_TYPEMISMATCH;
    BOOL answer = FALSE;
    // Hiding must not create a panel: before the first one exists the answer is FALSE, afterwards
    // TRUE even if the window is already closed.
    if (id == 2) {
      answer = panel() ? panel()->Hide() : FALSE;
    } else if (VolumePanelDlg* p = make_panel()) {
      switch (id) {
        case 1: answer = p->Show(); break;
        case 3: answer = p->IsShown(); break;
        case 4: answer = p->SetUsingDeviceType(type); break;
        case 5:
          *args[0].piVal = p->UsingDeviceType();
          // Type 0, no device chosen yet, is still written to the caller, but the answer is FALSE.
          answer = p->UsingDeviceType() != 0;
          break;
        case 6: answer = p->MuteAllDeviceExceptUsingOne(); break;
        case 7: answer = p->RestoreMutingStatus(); break;
      }
    }
    // The caller may want no result. A refusal travels here as VARIANT_FALSE with S_OK, and TRUE
    // has to be converted because VARIANT_TRUE is -1.
    if (result) {
      result->vt = VT_BOOL;
      result->boolVal = answer ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }
};

const platform::com::ClassEntry kClasses[] = {
    {CLSID_MixerWindow2, audio::kLevelPanelProgId, "CMixerWindow2",
     &platform::com::make_factory<MixerWindow2>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)
