// Filter libraries: the factory templates a library lists, the setup data of its
// filters (pins, types, merit), and their registration in the class store.
//
// A filter library defines
//
//   CFactoryTemplate g_Templates[] = {
//       {u"My Filter", &CLSID_MyFilter, CMyFilter::CreateInstance, nullptr, &sudMyFilter},
//       {u"My Filter Page", &CLSID_MyPage, CMyPage::CreateInstance},
//   };
//   int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
//   HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
//   HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
//
// and is built with zentaro_filter_library() (cmake), which links the entry points
// DllGetClassObject and DllCanUnloadNow over that table. Each object the library's
// factories make holds the library's module lock; its resources (property page dialogs,
// strings) are those of the module named after the library's file ("libMyFilter.so":
// "MyFilter").
//
// Registration writes, besides the class (HKCR\CLSID\{clsid} with InprocServer32 and
// ThreadingModel "Both"), the filter's setup data under the filter category
// HKCR\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{clsid}: "FriendlyName",
// "CLSID" and "FilterData" (merit, pins and their types, in the layout of
// platform::media::FilterSetup). The graph's intelligent connection reads it there.
#pragma once

#include <string>
#include <vector>

#include "platform/media/streambase.h"

constexpr DWORD MERIT_PREFERRED = 0x800000;
constexpr DWORD MERIT_NORMAL = 0x600000;
constexpr DWORD MERIT_UNLIKELY = 0x400000;
constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

struct REGPINTYPES {
  const CLSID* clsMajorType;  // null or GUID_NULL: any
  const CLSID* clsMinorType;
};
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;

struct REGFILTERPINS {
  const WCHAR* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const WCHAR* strConnectsToPin;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
};
using AMOVIESETUP_PIN = REGFILTERPINS;

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

using LPFNNewCOMObject = CUnknown* (*)(IUnknown* outer, HRESULT* phr);
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  const WCHAR* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit = nullptr;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter = nullptr;

  BOOL IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
  CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

// The table of the library being built (defined by the library).
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// Registers (TRUE) or removes (FALSE) every class of g_Templates and the setup data of
// those that have it. Defined with the library's entry points.
HRESULT AMovieDllRegisterServer2(BOOL do_register);

// The entry points of a filter library: the library defines the last two (usually with
// AMovieDllRegisterServer2); these declarations export them under their plain names.
extern "C" {
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                 void** ppv);
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow();
__attribute__((visibility("default"))) HRESULT DllRegisterServer();
__attribute__((visibility("default"))) HRESULT DllUnregisterServer();
}

namespace platform::media {

// A filter's setup data as the class store keeps it.
struct PinSetup {
  std::string name;
  bool rendered = false, output = false, zero = false, many = false;
  std::vector<std::pair<GUID, GUID>> types;  // major, minor; GUID_NULL for any
};
struct FilterSetup {
  CLSID clsid{};
  std::string name;
  DWORD merit = MERIT_DO_NOT_USE;
  std::vector<PinSetup> pins;
};

FilterSetup filter_setup_from(const AMOVIESETUP_FILTER& setup);

// Writes or removes the classes of a table (the library at `module_path`).
HRESULT register_filter_templates(const CFactoryTemplate* templates, int count,
                                  const std::string& module_path, bool do_register);
// Writes (or with a null setup removes) a filter's setup data in the filter category.
HRESULT register_filter_setup(const FilterSetup* setup, REFCLSID clsid);
// Every filter whose setup data the class store holds (entries that cannot be read are
// left out). Read once and kept; read again only after the registry changed.
std::vector<FilterSetup> registered_filters();

// The "FilterData" bytes of a setup, and back (false for bytes that do not hold one).
std::vector<BYTE> encode_filter_data(const FilterSetup& setup);
bool decode_filter_data(const BYTE* data, size_t size, FilterSetup* setup);

}  // namespace platform::media
