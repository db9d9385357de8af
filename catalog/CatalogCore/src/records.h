// The records the record sets hand out for their current row: which column fills which
// field, the NULL rules and the fields set to fixed values.
#pragma once

#include <cstddef>
#include <span>

#include <platform/types.h>

#include "daosets.h"

namespace catalogcore {

enum class FieldKind { kLong, kShort, kDouble, kBool, kText, kDate };

struct FieldDesc {
  FieldKind kind;
  size_t offset;
  int column;  // the bound column that fills it; -1 for a field set to `fixed`
  bool rule;   // a NULL column gives -1, -1.0 or a NULL text
  bool freed;  // a text FreeRecord gives back
  int fixed;   // the value of a field without a column (texts: NULL)
};

struct RecordDesc {
  size_t size;
  std::span<const FieldDesc>
      fields;  // in the record's order, which is also the order of the NULL rules
};

// The current row of `rs` as a new record: 0x800A0BCD when there is no current row,
// E_OUTOFMEMORY (nothing kept) when a block cannot be had, the engine's code when a
// NULL test fails. *out is NULL unless S_OK.
HRESULT MakeRecord(CDaoBoundSet& rs, const RecordDesc& layout, void** out);
// Frees the record's texts, then the record.
void FreeRecordBlock(const RecordDesc& layout, void* record);

#define CATALOGCORE_DECLARE_RECORD(stem) extern const RecordDesc k##stem##Record;
CATALOGCORE_DAO_CLASSES(CATALOGCORE_DECLARE_RECORD)
#undef CATALOGCORE_DECLARE_RECORD

}  // namespace catalogcore
