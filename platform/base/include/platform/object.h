// The root of the class library's object classes: five virtual operations in this slot
// order (run-time class, destructor, serialization, validity check, diagnostic dump).
// A class without run-time class information of its own answers null; serialization,
// validity check and dump do nothing unless a class replaces them.
#pragma once

struct CRuntimeClass;
class CArchive;
class CDumpContext;

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const { return nullptr; }
  virtual ~CObject() = default;
  virtual void Serialize(CArchive&) {}
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext&) const {}

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
