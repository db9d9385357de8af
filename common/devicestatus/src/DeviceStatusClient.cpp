/*
 * Wraps one in-process COM object. Create makes it, the other calls pass their arguments on and
 * return the number the object writes through an out pointer, and destruction sends two closing
 * calls before the release. The HRESULT of a forwarded call is not looked at, so the out value
 * alone carries the answer. m_pStatus is the only state, and while it is null a forwarding call
 * returns -1 at once.
 */
#include "common/DeviceStatusClient.h"

#include <cstring>

#include "platform/com/com.h"

// Every out value starts at -1, so a call that fails without answering reads as a
// failure rather than as whatever the variable held.

CDeviceStatusClient::~CDeviceStatusClient() {
  if (!m_pStatus) return;
  // The answers are dropped because a destructor has nobody to report to; the calls go out even if
  // the owner has already made them.
  LONG ignored = -1;
  m_pStatus->Call14(&ignored);
  m_pStatus->Call8(&ignored);
  m_pStatus->Release();
  m_pStatus = nullptr;
}

int CDeviceStatusClient::Create() {
  // A second call keeps the existing object, since overwriting the pointer would lose the
  // reference that the destructor releases.
  if (m_pStatus) return -1;
  IDeviceStatus* p = nullptr;
  HRESULT hr =
      CoCreateInstance(CLSID_DeviceStatus, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                       IDeviceStatus::kIID, reinterpret_cast<void**>(&p));
  if (FAILED(hr) || !p) {
    m_pStatus = nullptr;
    return -1;
  }
  m_pStatus = p;
  return 0;
}

int CDeviceStatusClient::RegisterDevice(CString name, DWORD a, DWORD b, DWORD c) {
  if (!m_pStatus) return -1;
  // This function owns the BSTR made from the UTF-8 name and frees it after the call, whatever the
  // answer.
  BSTR text = platform::com::bstr_from_utf8(name);
  LONG result = -1;
  m_pStatus->RegisterDevice(text, a, b, c, &result);
  SysFreeString(text);
  return result;
}

int CDeviceStatusClient::Call8() {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call8(&result);
  return result;
}

int CDeviceStatusClient::Call9(DWORD value) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call9(value, &result);
  return result;
}

int CDeviceStatusClient::GetState(DeviceStateRecord* state) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->GetState(state, &result);
  return result;
}

int CDeviceStatusClient::Call11(DWORD* value) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call11(value, &result);
  return result;
}

int CDeviceStatusClient::Call12() {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call12(&result);
  return result;
}

int CDeviceStatusClient::Call13(DWORD value) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call13(value, &result);
  return result;
}

int CDeviceStatusClient::Call14() {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call14(&result);
  return result;
}

int CDeviceStatusClient::SetState(DeviceStateRecord state) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->SetState(state, &result);
  return result;
}

int CDeviceStatusClient::SetCdRomState(DWORD code, BYTE flag) {
  if (!m_pStatus) return -1;
  DeviceStateRecord record;
  std::memset(&record, 0, sizeof record);  // the bytes after the text are zero
  record.code = static_cast<int32_t>(code);
  record.one = 1;
  record.flag = flag;
  // The copy stops one byte short of the field, so the last byte keeps the zero from memset and
  // the text stays terminated.
  std::strncpy(record.text, "CD-ROM Drive", sizeof record.text - 1);
  LONG result = -1;
  m_pStatus->SetState(record, &result);
  // Unlike SetState, which returns the object's number unchanged, this folds every nonzero answer
  // into -1.
  return result == 0 ? 0 : -1;
}

int CDeviceStatusClient::Call16(DWORD value) {
  if (!m_pStatus) return -1;
  LONG result = -1;
  m_pStatus->Call16(value, &result);
  return result;
}
