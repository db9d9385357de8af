/*
 * Typed values become little-endian bytes that pass through one buffer on their way to or from a
 * CFile. The stream operators, counts and strings all end in put or get, which check the direction
 * and move bytes between the caller and the buffer. Both directions share the cursor pair cur_ and
 * end_: meeting means "full, flush it" when storing and "empty, read more" when loading. A storing
 * archive needs Close, or at least Flush, for a failed last write to reach the caller, and after
 * Close or Abort there is no file to work on.
 */
#include "platform/archive/archive.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/archive/time.h"
#include "platform/guard.h"
#include "platform/shell/file.h"
#include "platform/text.h"

namespace {

const char* cause_text(int cause) {
  switch (cause) {
    case CArchiveException::none: return "no error";
    case CArchiveException::readOnly: return "an archive opened for loading cannot be written";
    case CArchiveException::endOfFile: return "the file ends before the data it should hold";
    case CArchiveException::writeOnly: return "an archive opened for storing cannot be read";
    case CArchiveException::badIndex: return "a value is out of the range the file can hold";
    case CArchiveException::badClass: return "the file holds an unexpected kind of record";
    case CArchiveException::badSchema: return "the file holds data of an unknown form";
    default: return "the archive failed";
  }
}

// Widening to 64 bits first lets one loop serve every width, as a shift by up to 56 stays defined.
// A WORD 0x1234 gives the bytes 34 12 on a host of any byte order.
template <typename T>
void to_le(T v, uint8_t* out) {
  for (size_t i = 0; i < sizeof(T); ++i)
    out[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

template <typename T>
T from_le(const uint8_t* in) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace

CArchiveException::CArchiveException(int cause, CString file_name)
    : m_cause(cause), m_strFileName(std::move(file_name)) {
  message_ = (m_strFileName.empty() ? std::string("archive") : std::string(m_strFileName)) + ": " +
             cause_text(cause);
}

// The buffer is at least 128 bytes, so a zero or negative size still works. Loading starts with
// cur_ equal to end_, which makes the first get read from the file; storing starts with the whole
// buffer free.
CArchive::CArchive(CFile* file, UINT mode, int buffer_size, void*)
    : file_(file), mode_(mode), size_(static_cast<size_t>(std::max(buffer_size, 128))) {
  buf_ = std::make_unique<uint8_t[]>(size_);
  cur_ = buf_.get();
  end_ = IsLoading() ? buf_.get() : buf_.get() + size_;
}

CArchive::~CArchive() {
  // A destructor cannot report a failed write; Close does.
  if (file_ && IsStoring() && !(mode_ & bNoFlushOnDelete))
    platform::quietly("archive flush", [&] { Flush(); });
}

void CArchive::raise(int cause) const {
  throw CArchiveException(cause, file_ ? file_->GetFilePath() : CString());
}

CArchive& CArchive::put(const void* data, size_t n) {
  if (IsLoading()) raise(CArchiveException::readOnly);
  if (!file_) raise(CArchiveException::genericException);
  const auto* in = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // A full buffer is written only when another byte arrives. With 128 bytes of buffer, a put of
    // 200 copies 128, flushes, then copies 72 that wait for the next flush.
    if (cur_ == end_) Flush();
    const size_t k = std::min(n, static_cast<size_t>(end_ - cur_));
    std::memcpy(cur_, in, k);
    cur_ += k;
    in += k;
    n -= k;
  }
  return *this;
}

// A value may straddle two buffer loads. If the file ends midway, the bytes already copied stay
// consumed when fill throws.
CArchive& CArchive::get(void* data, size_t n) {
  if (IsStoring()) raise(CArchiveException::writeOnly);
  auto* out = static_cast<uint8_t*>(data);
  while (n > 0) {
    if (cur_ == end_) fill(1);
    const size_t k = std::min(n, static_cast<size_t>(end_ - cur_));
    std::memcpy(out, cur_, k);
    cur_ += k;
    out += k;
    n -= k;
  }
  return *this;
}

// Reads ahead into the emptied buffer; at least `needed` bytes or the end of file.
void CArchive::fill(size_t needed) {
  if (!file_) raise(CArchiveException::genericException);
  const UINT got = file_->Read(buf_.get(), static_cast<UINT>(size_));
  // The cursors are set before the throw, so after an end of file the archive holds just what the
  // file gave, not old bytes.
  cur_ = buf_.get();
  end_ = buf_.get() + got;
  if (got < needed) raise(CArchiveException::endOfFile);
}

UINT CArchive::Read(void* buffer, UINT count) {
  if (IsStoring()) raise(CArchiveException::writeOnly);
  auto* out = static_cast<uint8_t*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (cur_ == end_) {
      // This repeats the read of fill because no bytes here means a short result, not an
      // exception.
      if (!file_) raise(CArchiveException::genericException);
      const UINT got = file_->Read(buf_.get(), static_cast<UINT>(size_));
      cur_ = buf_.get();
      end_ = buf_.get() + got;
      if (got == 0) break;
    }
    const size_t k = std::min(static_cast<size_t>(count - done), static_cast<size_t>(end_ - cur_));
    std::memcpy(out + done, cur_, k);
    cur_ += k;
    done += static_cast<UINT>(k);
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) { put(buffer, count); }

void CArchive::Flush() {
  if (!file_) return;
  if (IsStoring()) {
    const size_t n = static_cast<size_t>(cur_ - buf_.get());
    // The buffer counts as empty before the write, so if Write throws, a later Flush or the
    // destructor does not send the same bytes twice.
    cur_ = buf_.get();
    if (n) file_->Write(buf_.get(), static_cast<UINT>(n));
    file_->Flush();
  } else {
    // If 128 bytes were read ahead and 20 used, the file moves back by 108, to the next unread
    // value.
    const LONG unread = static_cast<LONG>(end_ - cur_);
    cur_ = end_ = buf_.get();
    if (unread) file_->Seek(-unread, CFile::current);
  }
}

void CArchive::Close() {
  // If this throws, the file stays attached and the destructor flushes once more, quietly.
  Flush();
  file_ = nullptr;
}

void CArchive::Abort() { file_ = nullptr; }

DWORD CArchive::ReadCount() {
  WORD w = 0;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d = 0;
  *this >> d;
  return d;
}

void CArchive::WriteCount(DWORD count) {
  // 0xFFFF itself takes the long form, since as a WORD it is the mark for it: 65535 is stored as
  // FF FF FF FF 00 00.
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << count;
  }
}

CArchive& CArchive::operator<<(bool v) {
  const BYTE b = v ? 1 : 0;
  return put(&b, 1);
}

CArchive& CArchive::operator<<(WORD v) {
  uint8_t b[2];
  to_le(v, b);
  return put(b, 2);
}

CArchive& CArchive::operator<<(LONG v) {
  uint8_t b[4];
  to_le(static_cast<uint32_t>(v), b);
  return put(b, 4);
}

CArchive& CArchive::operator<<(float v) {
  uint32_t bits;
  // The bit pattern is copied, not converted, so a NaN or a negative zero comes back unchanged.
  std::memcpy(&bits, &v, 4);
  return *this << static_cast<LONG>(bits);
}

CArchive& CArchive::operator<<(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  to_le(bits, b);
  return put(b, 8);
}

CArchive& CArchive::operator<<(const CString& v) {
  WriteBytesString(platform::text::utf8_to_cp932(v));
  return *this;
}

CArchive& CArchive::operator<<(const CTime& v) {
  const time_t t = v.GetTime();
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
    raise(CArchiveException::badIndex);  // a 32-bit time cannot hold it
  return *this << static_cast<LONG>(t);
}

CArchive& CArchive::operator>>(bool& v) {
  BYTE b = 0;
  get(&b, 1);
  // Any nonzero byte reads as true, though storing writes only 1.
  v = b != 0;
  return *this;
}

CArchive& CArchive::operator>>(WORD& v) {
  uint8_t b[2];
  get(b, 2);
  v = from_le<WORD>(b);
  return *this;
}

CArchive& CArchive::operator>>(short& v) {
  WORD w = 0;
  *this >> w;
  v = static_cast<short>(w);
  return *this;
}

CArchive& CArchive::operator>>(DWORD& v) {
  uint8_t b[4];
  get(b, 4);
  v = from_le<DWORD>(b);
  return *this;
}

CArchive& CArchive::operator>>(LONG& v) {
  DWORD d = 0;
  *this >> d;
  v = static_cast<LONG>(d);
  return *this;
}

CArchive& CArchive::operator>>(float& v) {
  DWORD bits = 0;
  *this >> bits;
  std::memcpy(&v, &bits, 4);
  return *this;
}

CArchive& CArchive::operator>>(double& v) {
  uint8_t b[8];
  get(b, 8);
  const uint64_t bits = from_le<uint64_t>(b);
  std::memcpy(&v, &bits, 8);
  return *this;
}

CArchive& CArchive::operator>>(CString& v) {
  v = platform::text::cp932_to_utf8(ReadBytesString());
  return *this;
}

CArchive& CArchive::operator>>(CTime& v) {
  // Reading through the signed LONG keeps times before 1970 negative when widened to time_t.
  LONG t = 0;
  *this >> t;
  v = CTime(static_cast<time_t>(t));
  return *this;
}

void CArchive::WriteBytesString(std::string_view bytes) {
  const size_t n = bytes.size();
  if (n > 0xFFFFFFFFu) raise(CArchiveException::badIndex);
  // Each limit keeps the marks of the longer forms free. Length 254 is stored as FE, 255 as FF FF
  // 00, and 65534 as FF FF FF FE FF 00 00, because the reader rejects 0xFFFE as a 16-bit length.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
  }
  put(bytes.data(), n);
}

std::string CArchive::ReadBytesString() {
  BYTE b = 0;
  *this >> b;
  size_t n = b;
  if (b == 0xFF) {
    WORD w = 0;
    *this >> w;
    n = w;
    if (w == 0xFFFE) raise(CArchiveException::badSchema);  // no such length form in these files
    if (w == 0xFFFF) {
      DWORD d = 0;
      *this >> d;
      n = d;
    }
  }
  // Read in pieces, so a length larger than the file costs no more memory than the file.
  std::string out;
  constexpr size_t kPiece = 1 << 16;
  while (out.size() < n) {
    // A length of 150,000 is read as 65,536, 65,536 and 18,928 bytes; a false length ends in the
    // endOfFile exception from get at the first piece the file cannot fill.
    const size_t k = std::min(kPiece, n - out.size());
    const size_t at = out.size();
    out.resize(at + k);
    get(out.data() + at, k);
  }
  return out;
}
