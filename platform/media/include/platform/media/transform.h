// Transform filters: one input pin, one output pin.
//
// CTransformFilter copies: each input sample is transformed into a new output sample of
// the output pin's allocator (Transform(in, out)); a derived filter chooses the output
// types (GetMediaType), checks a pair of types (CheckTransform) and sizes the buffers
// (DecideBufferSize). Its input pin's Receive holds the receive lock, so Stop waits for a
// sample being transformed.
//
// CTransInPlaceFilter works on the sample it receives (Transform(sample)): its output
// carries the input's type, and when both neighbours agree on one allocator the samples
// pass straight through; otherwise (or when the upstream buffers are read-only and the
// filter changes the data) each sample is first copied into one of the output pin's.
#pragma once

#include "platform/media/streambase.h"

class CTransformFilter;
class CTransInPlaceFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(const TCHAR* object_name, CTransformFilter* filter, HRESULT* phr,
                     LPCWSTR name);

  HRESULT QueryId(LPWSTR* id) override;  // "In"
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receiver) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT CheckStreaming();
  const CMediaType& MediaType() { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(const TCHAR* object_name, CTransformFilter* filter, HRESULT* phr,
                      LPCWSTR name);
  ~CTransformOutputPin() override;
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  HRESULT QueryId(LPWSTR* id) override;  // "Out"
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receiver) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT Notify(IBaseFilter* self, Quality q) override;
  const CMediaType& MediaType() { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
};

class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override { return 2; }
  // 0 the input pin, 1 the output pin (made on first use).
  CBasePin* GetPin(int n) override;
  // "In" and "Out".
  HRESULT FindPin(LPCWSTR id, IPin** out) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // What a derived filter decides.
  virtual HRESULT Transform(IMediaSample* in, IMediaSample* out);
  virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* mt) = 0;

  // Hooks.
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  // S_FALSE passes the notice upstream.
  virtual HRESULT AlterQuality(Quality q);
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt);
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receiver);

  // The stream, as the input pin hands it on.
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CTransformInputPin* InputPin() { return m_pInput; }
  CTransformOutputPin* OutputPin() { return m_pOutput; }

 protected:
  // A new output sample with the input sample's times, media times and flags.
  HRESULT InitializeOutputSample(IMediaSample* sample, IMediaSample** out);

  friend class CTransformInputPin;
  friend class CTransformOutputPin;
  BOOL m_bEOSDelivered = FALSE;
  BOOL m_bSampleSkipped = FALSE;
  BOOL m_bQualityChanged = FALSE;
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransformInputPin* m_pInput = nullptr;
  CTransformOutputPin* m_pOutput = nullptr;
};

class CTransInPlaceInputPin : public CTransformInputPin {
 public:
  CTransInPlaceInputPin(const TCHAR* object_name, CTransInPlaceFilter* filter, HRESULT* phr,
                        LPCWSTR name);

  // With the output connected, the allocator downstream, so samples pass straight on.
  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override;
  // The downstream pin's types (the filter does not change the type).
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
 public:
  CTransInPlaceOutputPin(const TCHAR* object_name, CTransInPlaceFilter* filter, HRESULT* phr,
                         LPCWSTR name);

  // The upstream pin's types.
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  // Offers the input's allocator downstream first.
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
  void SetAllocator(IMemAllocator* allocator);

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceFilter : public CTransformFilter {
 public:
  // `modifies_data` false: the filter only reads the samples (read-only buffers need no
  // copy).
  CTransInPlaceFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr,
                      bool modifies_data = true);

  CBasePin* GetPin(int n) override;
  // The types come from the neighbours.
  HRESULT GetMediaType(int position, CMediaType* mt) override { return E_UNEXPECTED; }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override { return S_OK; }
  // Reconnects the other pin when its type differs from the one just agreed.
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receiver) override;

  using CTransformFilter::Transform;
  virtual HRESULT Transform(IMediaSample* sample) = 0;
  HRESULT Receive(IMediaSample* sample) override;

  CTransInPlaceInputPin* InputPin() { return static_cast<CTransInPlaceInputPin*>(m_pInput); }
  CTransInPlaceOutputPin* OutputPin() { return static_cast<CTransInPlaceOutputPin*>(m_pOutput); }

 protected:
  friend class CTransInPlaceInputPin;
  friend class CTransInPlaceOutputPin;
  // A copy of the sample (data, times, flags) in an output buffer; nullptr when none
  // could be had.
  IMediaSample* Copy(IMediaSample* source);
  bool TypesMatch();
  bool UsingDifferentAllocators();

  bool m_bModifiesData;
};
