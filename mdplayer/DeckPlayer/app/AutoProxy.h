// The automation object "RIDezare.Application". A client that creates it gets a proxy
// tied to the program's main window: while one lives, closing the window only hides it,
// and the client's release then ends a program whose window was closed. The proxy has
// no methods and no properties.
//
// Creations and releases arrive on the object runtime's threads; the proxy is made and
// let go on the window's thread (through kMsgAutoProxy), so the window alone touches
// its own state.
#pragma once

#include <span>

#include "platform/com/dispatch.h"
#include "platform/types.h"
#include "platform/ui/messages.h"

namespace deckplayer {

class CRIDezareDlg;

// Sent to the main window: wParam 1 makes a proxy (lParam: CRIDezareDlgAutoProxy** that
// receives it, with one reference), wParam 0 lets one go (lParam: the proxy). Answers 1
// when done.
inline constexpr UINT kMsgAutoProxy = WM_APP + 2;

class CRIDezareDlgAutoProxy final : public platform::com::DispatchObject<IDispatch> {
 public:
  // On the window's thread.
  explicit CRIDezareDlgAutoProxy(CRIDezareDlg* dialog);
  ~CRIDezareDlgAutoProxy() override;
  // The window is going: the proxy no longer reaches it.
  void DetachDialog();
  CRIDezareDlg* Dialog() const { return m_pDialog; }

 protected:
  HRESULT InvokeMember(DISPID, WORD, const platform::com::DispArgs&, VARIANT*,
                       EXCEPINFO*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  IUnknown* FindInterface(REFIID iid) override;
  // The last reference went (on any thread): the window lets the proxy go.
  void OnFinalRelease() override;

 private:
  CRIDezareDlg* m_pDialog;
};

// The main window as the automation object sees it: set once it is up, cleared when it
// goes (its own thread).
void SetAutomationWindow(HWND window);
void ClearAutomationWindow();

// Start-up: a program started for a client serves the class (one object per copy of
// the program); any other start writes the class's entries (its ProgID, class id and
// this program) and serves nothing. Returns the registration's cookie, 0 when none.
DWORD RegisterAutomation(bool forClient);
void RevokeAutomation(DWORD cookie);

}  // namespace deckplayer
