// The streaming interfaces of filters, declared in slot order as COM interfaces: filters
// and their states, pins and how they connect, media samples and the allocators they come
// from, reference clocks, the event sink of a graph, quality notices, file sources and
// property pages. The base classes that implement them are in
// platform/media/baseclasses.h; the graph manager's interfaces in platform/media/graph.h.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/media/mediatype.h"
#include "platform/types.h"

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LONG_PTR = intptr_t;
using DWORD_PTR = uintptr_t;
using HEVENT = DWORD_PTR;      // an event handle, as a number
using HSEMAPHORE = DWORD_PTR;  // a semaphore handle, as a number
using LCID = DWORD;

// GetState hands these numbers out. Stopped is 0, so a zeroed variable reads as stopped.
enum FILTER_STATE : LONG { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION : LONG { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Counts 16-bit units with the terminating zero included, so a pin name has room for 127 units of
// text. A longer name has to be cut before it is copied into PIN_INFO.
constexpr int MAX_PIN_NAME = 128;
constexpr int MAX_FILTER_NAME = 128;

// ---- Results --------------------------------------------------------------------------------
constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// A success code, so SUCCEEDED holds although the change of state is still under way. Code that
// needs the final state compares with S_OK.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
// The literal is unsigned because 0x80040200 is too large for a signed 32-bit number. The cast
// turns it into -2147220992, and that negative sign is what FAILED tests for.
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT VFW_E_NEED_OWNER = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_FILTER_ACTIVE = static_cast<HRESULT>(0x80040205u);
constexpr HRESULT VFW_E_NO_TYPES = static_cast<HRESULT>(0x80040206u);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT VFW_E_RUNTIME_ERROR = static_cast<HRESULT>(0x8004020Bu);
constexpr HRESULT VFW_E_BUFFER_NOTSET = static_cast<HRESULT>(0x8004020Cu);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020Du);
constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020Eu);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020Fu);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210u);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212u);
constexpr HRESULT VFW_E_NO_CLOCK = static_cast<HRESULT>(0x80040213u);
constexpr HRESULT VFW_E_NO_SINK = static_cast<HRESULT>(0x80040214u);
constexpr HRESULT VFW_E_NO_INTERFACE = static_cast<HRESULT>(0x80040215u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_CHANGING_FORMAT = static_cast<HRESULT>(0x80040219u);
constexpr HRESULT VFW_E_STATE_CHANGED = static_cast<HRESULT>(0x80040223u);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
constexpr HRESULT VFW_E_NOT_PAUSED = static_cast<HRESULT>(0x80040225u);
constexpr HRESULT VFW_E_NOT_RUNNING = static_cast<HRESULT>(0x80040226u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = static_cast<HRESULT>(0x80040228u);
constexpr HRESULT VFW_E_INVALID_RECT = static_cast<HRESULT>(0x80040229u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = static_cast<HRESULT>(0x8004022Bu);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = static_cast<HRESULT>(0x8004022Cu);
constexpr HRESULT VFW_E_DUPLICATE_NAME = static_cast<HRESULT>(0x8004022Du);
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022Eu);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = static_cast<HRESULT>(0x80040230u);
// The list is not in numeric order here: 0x256 stands between 0x230 and 0x231. Search for the
// value, not just the neighbouring lines, before adding a code.
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = static_cast<HRESULT>(0x80040231u);
constexpr HRESULT VFW_E_TIME_ALREADY_PASSED = static_cast<HRESULT>(0x80040233u);
constexpr HRESULT VFW_E_ALREADY_CANCELLED = static_cast<HRESULT>(0x80040234u);
constexpr HRESULT VFW_E_ADVISE_ALREADY_SET = static_cast<HRESULT>(0x80040236u);
constexpr HRESULT VFW_E_NO_ADVISE_SET = static_cast<HRESULT>(0x80040239u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = static_cast<HRESULT>(0x80040241u);
constexpr HRESULT VFW_E_FILE_TOO_SHORT = static_cast<HRESULT>(0x80040243u);
constexpr HRESULT VFW_E_INVALID_CLSID = static_cast<HRESULT>(0x80040247u);
// Distinct from VFW_E_INVALIDMEDIATYPE (0x80040200) despite the near-identical name; a test for
// one does not catch the other.
constexpr HRESULT VFW_E_INVALID_MEDIA_TYPE = static_cast<HRESULT>(0x80040248u);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251u);
constexpr HRESULT VFW_E_NO_DECOMPRESSOR = static_cast<HRESULT>(0x80040255u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);

// ---- Event codes ----------------------------------------------------------------------------
constexpr LONG EC_COMPLETE = 0x01;
constexpr LONG EC_USERABORT = 0x02;
constexpr LONG EC_ERRORABORT = 0x03;
constexpr LONG EC_TIME = 0x04;
constexpr LONG EC_REPAINT = 0x05;
constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;
constexpr LONG EC_STREAM_ERROR_STILLPLAYING = 0x07;
constexpr LONG EC_ERROR_STILLPLAYING = 0x08;
constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
constexpr LONG EC_QUALITY_CHANGE = 0x0B;
constexpr LONG EC_SHUTTING_DOWN = 0x0C;
constexpr LONG EC_CLOCK_CHANGED = 0x0D;
constexpr LONG EC_PAUSED = 0x0E;
constexpr LONG EC_WINDOW_DESTROYED = 0x15;

// ---- Structures -----------------------------------------------------------------------------
struct IBaseFilter;
// Stays an incomplete type in this header. It is defined in graph.h, which includes this one, so
// only pointers to it can be used here.
struct IFilterGraph;
struct IPin;

// Filled by IPin::QueryPinInfo. The struct has no destructor, so a copy that goes out of scope
// without Release on pFilter leaks a reference and keeps the filter alive.
struct PIN_INFO {
  IBaseFilter* pFilter;  // with a reference the caller releases
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // with a reference the caller releases (null outside a graph)
};

// Passed both ways: a request goes into SetProperties and the values in force come out of it.
// Sizes are in bytes; cbPrefix is room in front of the address that GetPointer returns, and is not
// part of cbBuffer.
struct ALLOCATOR_PROPERTIES {
  LONG cBuffers = 0;
  LONG cbBuffer = 0;
  LONG cbAlign = 0;
  LONG cbPrefix = 0;
};

enum QualityMessageType : LONG { Famine = 0, Flood = 1 };
// A renderer's report on how well it keeps up, sent upstream. With Proportion 500 it can take half
// the present rate, and 1000 means no change. Late is in 100 ns units, so 400000 is 40 ms behind,
// and a negative value is early.
struct Quality {
  QualityMessageType Type = Famine;
  LONG Proportion = 1000;  // thousandths of the rate that can be kept
  REFERENCE_TIME Late = 0;
  REFERENCE_TIME TimeStamp = 0;
};

// A counted array of identifiers, task-allocated by whoever fills it.
struct CAUUID {
  // Counts GUIDs, not bytes: 2 elements take 32 bytes at pElems.
  ULONG cElems = 0;
  GUID* pElems = nullptr;
};

// Flags of IMemAllocator::GetBuffer.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// Without this bit GetBuffer may block until a sample comes back. The flags are single bits and
// combine with OR: 2 | 4 = 6 asks for both.
constexpr DWORD AM_GBF_NOWAIT = 4;

// ---- Interfaces -----------------------------------------------------------------------------
struct IEnumPins;
struct IEnumMediaTypes;
struct IReferenceClock;

// Callers reach methods by their slot in the vtable, so in this and the other interfaces the order
// and signatures are a binary contract. Inserting or moving a method makes callers built earlier
// land in the wrong one.
struct IReferenceClock : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A86897-0AD4-11CE-B03A-0020AF0BA770}");
  // In units of 100 ns, from an origin the clock chooses. Use differences between two readings,
  // not the absolute value.
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
  // Sets the event once the clock reaches base + stream.
  virtual HRESULT AdviseTime(REFERENCE_TIME base, REFERENCE_TIME stream, HEVENT event,
                             DWORD_PTR* cookie) = 0;
  // Releases the semaphore once at start and then after every period.
  virtual HRESULT AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                 DWORD_PTR* cookie) = 0;
  // Needed above all for AdvisePeriodic, which goes on releasing its semaphore until cancelled.
  // Handles are passed as plain numbers with no ownership, so cancel the request before closing
  // the handle.
  virtual HRESULT Unadvise(DWORD_PTR cookie) = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile; objects end through
  // Release. The other interfaces here do the same.
  ~IReferenceClock() = default;
};

// Deriving from IPersist puts GetClassID ahead of Stop in the vtable, so the class id of a filter
// can be asked for through this interface as well.
struct IMediaFilter : IPersist {
  static constexpr IID kIID = platform::com::guid("{56A86899-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  // `start` is the clock reading at which stream time is zero, so a sample stamped t is due at
  // start + t. With start 50000000 (5 s), a sample stamped 10000000 (1 s) is due when the clock
  // reads 60000000.
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  // Waits up to timeout_ms for a pending change to finish. If it has not, the result is
  // VFW_S_STATE_INTERMEDIATE, which passes SUCCEEDED.
  virtual HRESULT GetState(DWORD timeout_ms, FILTER_STATE* state) = 0;
  // Null is a valid argument: the filter then runs without a clock and does not hold samples back
  // until they are due.
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;

 protected:
  ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
  static constexpr IID kIID = platform::com::guid("{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT EnumPins(IEnumPins** out) = 0;
  // The counterpart of IPin::QueryId: the string a pin gives there finds the same pin here, which
  // lets a saved graph be rebuilt.
  virtual HRESULT FindPin(LPCWSTR id, IPin** out) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // A null graph tells the filter that it is leaving. By convention the filter keeps the graph
  // pointer without a reference: the graph already holds the filter, and a reference back would be
  // a cycle that is never freed.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
  virtual HRESULT QueryVendorInfo(LPWSTR* info) = 0;

 protected:
  ~IBaseFilter() = default;
};

struct IPin : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
  // Output pins: connects to `receiver`, with `mt` or a type both agree on.
  virtual HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) = 0;
  // Input pins: accepts a connection from `connector` with `mt`.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  // Breaks this end of the connection only, so it has to be called on both pins.
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  // Fills the caller's struct, but the format block inside is allocated and becomes the caller's
  // to free.
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
  virtual HRESULT QueryId(LPWSTR* id) = 0;
  // Refusal is S_FALSE, which passes SUCCEEDED; compare with S_OK.
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** out) = 0;
  // Called with a null array first to learn the count, then with room for that many. E_NOTIMPL
  // means that each input feeds each output.
  virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  // Belongs in sequence with the samples: it is sent after the last Receive, so that nothing
  // queued is cut off.
  virtual HRESULT EndOfStream() = 0;
  // Not in sequence with the samples: it must get past a blocked Receive and release it. Samples
  // are refused until EndFlush, which is why the two calls come as a pair.
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  // Stamps of the samples that follow count from `start`, so it has to arrive before the first of
  // them.
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

 protected:
  ~IPin() = default;
};

struct IEnumPins : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A86892-0AD4-11CE-B03A-0020AF0BA770}");
  // S_FALSE when fewer than `count` were left, with the number in `fetched`. Each pin returned
  // carries a reference to release.
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  // Also the way to recover after VFW_E_ENUM_OUT_OF_SYNC, which reports that the filter's pins
  // changed during the walk.
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumPins** out) = 0;

 protected:
  ~IEnumPins() = default;
};

struct IEnumMediaTypes : IUnknown {
  static constexpr IID kIID = platform::com::guid("{89C31040-846B-11CE-97D3-00AA0055595A}");
  // Each type is task-allocated; free it with DeleteMediaType.
  virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMediaTypes** out) = 0;

 protected:
  ~IEnumMediaTypes() = default;
};

struct IEnumFilters : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A86893-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFilters** out) = 0;

 protected:
  ~IEnumFilters() = default;
};

struct IMediaSample : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
  // The address belongs to the sample and is good only while the caller holds a reference to it.
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  // The capacity of the buffer, returned directly and not as an HRESULT. GetActualDataLength tells
  // how much of it is filled.
  virtual LONG GetSize() = 0;
  // Stream times, to which the start given to Run is added. VFW_E_SAMPLE_TIME_NOT_SET means there
  // are none; VFW_S_NO_STOP_TIME is a success with only a start time.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Null pointers clear the times, which matters because samples are reused.
  virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Answers with S_OK or S_FALSE, and both pass SUCCEEDED. IsPreroll and IsDiscontinuity answer
  // the same way.
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(BOOL preroll) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  // S_FALSE (and null) when the type is the same as the previous sample's.
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE** mt) = 0;
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
  // Positions in the units of the stream, such as frame numbers, and not the 100 ns times of
  // GetTime.
  virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;

 protected:
  ~IMediaSample() = default;
};

// The order of use is SetProperties, Commit, GetBuffer, Decommit. Samples go back to the pool when
// their last reference is released, not when Decommit is called.
struct IMemAllocator : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A8689C-0AD4-11CE-B03A-0020AF0BA770}");
  // The allocator may settle on other values than requested, so check `actual` before relying on a
  // size.
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Commit() = 0;
  // Also wakes threads blocked in GetBuffer, which then fail; without this, stopping a filter
  // could hang on a streaming thread.
  virtual HRESULT Decommit() = 0;
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                            DWORD flags) = 0;
  // Called by the sample on its final Release. Filters call Release on the sample instead.
  virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;

 protected:
  ~IMemAllocator() = default;
};

// The transport side of an input pin. While connecting, the two pins settle on an allocator here;
// afterwards the output pin delivers through Receive.
struct IMemInputPin : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  // With read_only true the receiver must not change samples in place, since others may be reading
  // the same buffer.
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL read_only) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
  // May block, which is how a renderer paces the stream. S_FALSE asks the sender to stop
  // delivering, so test for S_OK. A receiver that keeps the sample after returning takes its own
  // reference.
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  virtual HRESULT ReceiveCanBlock() = 0;

 protected:
  ~IMemInputPin() = default;
};

// What a filter reports events through: the graph it joined.
struct IMediaEventSink : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A868A2-0AD4-11CE-B03A-0020AF0BA770}");
  // What the two parameters hold depends on the code. The application reads them with
  // IMediaEvent::GetEvent and gives them back through FreeEventParams.
  virtual HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

struct IQualityControl : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A868A5-0AD4-11CE-B03A-0020AF0BA770}");
  // `self` is the filter that sends the notice, not the one that receives it.
  virtual HRESULT Notify(IBaseFilter* self, Quality q) = 0;
  virtual HRESULT SetSink(IQualityControl* sink) = 0;

 protected:
  ~IQualityControl() = default;
};

struct IFileSourceFilter : IUnknown {
  static constexpr IID kIID = platform::com::guid("{56A868A6-0AD4-11CE-B03A-0020AF0BA770}");
  // A null `mt` leaves it to the filter to work out the type of the file.
  virtual HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* mt) = 0;
  // The name in a task-allocated string.
  virtual HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* mt) = 0;

 protected:
  ~IFileSourceFilter() = default;
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr IID kIID = platform::com::guid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
  // The class ids of the object's pages, in a task-allocated array the caller frees.
  virtual HRESULT GetPages(CAUUID* pages) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

// The same values as the kIID members under the customary names. `inline` makes each one a single
// object across the program, though several source files include this header.
inline constexpr IID IID_IPersist = IPersist::kIID;
inline constexpr IID IID_IReferenceClock = IReferenceClock::kIID;
inline constexpr IID IID_IMediaFilter = IMediaFilter::kIID;
inline constexpr IID IID_IBaseFilter = IBaseFilter::kIID;
inline constexpr IID IID_IPin = IPin::kIID;
inline constexpr IID IID_IEnumPins = IEnumPins::kIID;
inline constexpr IID IID_IEnumMediaTypes = IEnumMediaTypes::kIID;
inline constexpr IID IID_IEnumFilters = IEnumFilters::kIID;
inline constexpr IID IID_IMediaSample = IMediaSample::kIID;
inline constexpr IID IID_IMemAllocator = IMemAllocator::kIID;
inline constexpr IID IID_IMemInputPin = IMemInputPin::kIID;
inline constexpr IID IID_IMediaEventSink = IMediaEventSink::kIID;
inline constexpr IID IID_IQualityControl = IQualityControl::kIID;
inline constexpr IID IID_IFileSourceFilter = IFileSourceFilter::kIID;
inline constexpr IID IID_ISpecifyPropertyPages = ISpecifyPropertyPages::kIID;

inline constexpr CLSID CLSID_SystemClock =
    platform::com::guid("{E436EBB1-524F-11CE-9F53-0020AF0BA770}");
inline constexpr CLSID CLSID_MemoryAllocator =
    platform::com::guid("{1E651CC0-B199-11D0-8212-00C04FC32C45}");

// Interfaces of an MPEG decoder that players may ask for; a decoder need not have them.
// Property ids and values are the decoder's own.
struct IMpegDecoderProperty : IUnknown {
  static constexpr IID kIID = platform::com::guid("{00703520-B199-11CF-8410-00A024EC9DA6}");
  // Since ids and values are private to a decoder, a number that works with one cannot be assumed
  // to mean the same to another.
  virtual HRESULT GetProperty(LONG id, LONG* value) = 0;
  virtual HRESULT SetProperty(LONG id, LONG value) = 0;

 protected:
  ~IMpegDecoderProperty() = default;
};

// Which channel of the sound is heard: 0 both (stereo), 1 the left one on both
// channels, 2 the right one on both.
struct IMpegAudioChannel : IUnknown {
  static constexpr IID kIID = platform::com::guid("{0ACCCDA0-1DA1-11D2-90FD-00C06C602E5F}");
  virtual HRESULT GetChannel(LONG* channel) = 0;
  virtual HRESULT SetChannel(LONG channel) = 0;

 protected:
  ~IMpegAudioChannel() = default;
};
inline constexpr IID IID_IMpegDecoderProperty = IMpegDecoderProperty::kIID;
inline constexpr IID IID_IMpegAudioChannel = IMpegAudioChannel::kIID;
