/*
 * Lets the user restrict the filter to one of the types its upstream neighbour offers. The list
 * box holds nothing but text: entry 0 means no restriction and entry n is the nth type the
 * upstream pin enumerates, so applying a choice enumerates that pin again and counts to the same
 * place. OnConnect must succeed first, because activating and applying use format_ without testing
 * it; OnDisconnect or the destructor gives the references back.
 */
#include "scope_page.h"

#include <algorithm>
#include <new>
#include <string>

#include "filters/wave_gauge.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/gdi/text.h"
#include "platform/ui/paint.h"
#include "scope_strings.h"

namespace {

using namespace wave_gauge;

}  // namespace

CUnknown* CScopePropertyPage::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* p = new (std::nothrow) CScopePropertyPage(outer);
  if (!p && phr) *phr = E_OUTOFMEMORY;
  return p;
}

CScopePropertyPage::CScopePropertyPage(IUnknown* outer)
    : CBasePropertyPage(NAME("Kova WaveGauge Property Page"), outer, static_cast<int>(kPageDialog),
                        static_cast<int>(kPageTitle)) {}

CScopePropertyPage::~CScopePropertyPage() {
  if (upstream_) upstream_->Release();
  if (format_) format_->Release();
}

HRESULT CScopePropertyPage::OnConnect(IUnknown* object) {
  CheckPointer(object, E_POINTER);
  if (FAILED(object->QueryInterface(IID_IScopeFormat, reinterpret_cast<void**>(&format_)))) {
    format_ = nullptr;
    return E_NOINTERFACE;
  }
  // upstream_ stays null when the input is unconnected; the list then shows the catch-all entry
  // alone.
  format_->GetUpstreamPin(&upstream_);
  return S_OK;
}

HRESULT CScopePropertyPage::OnDisconnect() {
  if (!format_) return E_UNEXPECTED;
  if (upstream_) upstream_->Release();
  upstream_ = nullptr;
  format_->Release();
  format_ = nullptr;
  return S_OK;
}

HRESULT CScopePropertyPage::OnActivate() {
  HWND list = GetDlgItem(m_Dlg, kTypeList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::string widest = scope_string(kAnyType);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widest.c_str()));
  CMediaType* selected = nullptr;
  format_->GetMediaType(&selected);
  int current = 0, index = 0;
  IEnumMediaTypes* types = nullptr;
  if (upstream_ && SUCCEEDED(upstream_->EnumMediaTypes(&types)) && types) {
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
      ++index;
      const std::string text = describe_media_type(*mt);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (text.size() > widest.size()) widest = text;
      // A selection the pin does not offer leaves current at 0; of two equal types the later one
      // is marked.
      if (selected && selected->IsValid() && CMediaType(*mt) == *selected) current = index;
      DeleteMediaType(mt);
    }
    types->Release();
  }
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  applied_ = current;
  HDC dc = GetDC(list);
  SIZE extent{};
  // A list box does not work out its own scroll width, so the text with the most characters is
  // measured and its width set below.
  GetTextExtentPoint32(dc, widest.c_str(), static_cast<int>(widest.size()), &extent);
  ReleaseDC(list, dc);
  SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent.cx), 0);
  FILTER_STATE state = State_Stopped;
  format_->GetState(&state);
  // SetMediaType refuses a change while the filter runs, so the list is disabled then.
  EnableWindow(list, state != State_Running);
  return S_OK;
}

HRESULT CScopePropertyPage::OnDeactivate() {
  // A choice that was not applied is dropped by marking the last applied entry again.
  if (m_Dlg) SendDlgItemMessage(m_Dlg, kTypeList, LB_SETCURSEL, static_cast<WPARAM>(applied_), 0);
  return S_OK;
}

INT_PTR CScopePropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COMMAND && LOWORD(wparam) == kTypeList && HIWORD(wparam) == LBN_SELCHANGE) {
    SetDirty();
    return TRUE;
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wparam, lparam);
}

HRESULT CScopePropertyPage::OnApplyChanges() {
  const LRESULT sel = SendDlgItemMessage(m_Dlg, kTypeList, LB_GETCURSEL, 0, 0);
  // LB_ERR is -1, so an empty selection counts as entry 0 and lifts the restriction.
  if (sel <= 0) {
    const HRESULT hr = format_->SetMediaType(nullptr);
    if (SUCCEEDED(hr)) applied_ = 0;
    return hr;
  }
  if (!upstream_) return E_UNEXPECTED;
  IEnumMediaTypes* types = nullptr;
  if (FAILED(upstream_->EnumMediaTypes(&types)) || !types) return E_UNEXPECTED;
  AM_MEDIA_TYPE* mt = nullptr;
  // Entry 3 skips two types and takes the third; entry 1 needs no skip.
  if (sel > 1) types->Skip(static_cast<ULONG>(sel - 1));
  const bool got = types->Next(1, &mt, nullptr) == S_OK && mt;
  types->Release();
  if (!got) return E_UNEXPECTED;
  const HRESULT hr = format_->SetMediaType(mt);
  DeleteMediaType(mt);
  if (hr == S_OK) applied_ = static_cast<int>(sel);
  return hr;
}
