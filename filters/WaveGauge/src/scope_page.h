// CScopePropertyPage: the scope's format page, a list of the types the upstream pin
// offers from which the user picks the one the filter is to accept.
#pragma once

#include "platform/media/propertypage.h"

struct IScopeFormat;

class CScopePropertyPage final : public CBasePropertyPage {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  explicit CScopePropertyPage(IUnknown* outer);
  ~CScopePropertyPage() override;

  IScopeFormat* format_ = nullptr;
  IPin* upstream_ = nullptr;
  int applied_ = 0;  // the list entry last applied
};
