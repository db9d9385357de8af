// CCommandTranslator: turns device answers in the extended form (category 0x07, a
// one-byte answer address 0x98..0xCA and a one-byte key) into the standard form
// (category 0x05, a letter address and a two-byte code) through constant tables. The
// port server runs it on every frame it reads; the changer driver runs its derived
// CExtensionUnitTranslator on the changers' answers from their upper address range.
#pragma once

#include <cstdint>

class CCommandTranslator {
 public:
  CCommandTranslator() = default;
  virtual ~CCommandTranslator() = default;

  virtual uint8_t ToBcd(uint8_t number);
  virtual uint8_t DiscToCode(uint8_t disc);
  virtual uint8_t FromBcd(uint8_t code);
  virtual uint8_t CodeToDisc(uint8_t code);
  virtual uint8_t BcdToNumber(uint8_t code);
  // p points at the address byte (byte 3) of an extended frame; writes the standard
  // frame through Put, or nothing for an address or key that no table holds.
  virtual void Translate(const uint8_t* p);

  // `frame` has at least 32 readable bytes, `out` 32 writable bytes. A frame that is not
  // extended stays as its copy; an excluded address gives 32 zero bytes.
  void TranslateFrame(const uint8_t* frame, uint8_t* out);

 protected:
  void Put(uint8_t b) { *m_cursor++ = b; }
  // The changer group, with the standard address given.
  void TranslateChanger(const uint8_t* p, uint8_t address);

  uint8_t* m_cursor = nullptr;
};

class CExtensionUnitTranslator : public CCommandTranslator {
 public:
  uint8_t CodeToDisc(uint8_t code) override { return code; }
  void Translate(const uint8_t* p) override;
  // false (out untouched) unless byte 3 is 0x9B..0x9D; else TranslateFrame and true.
  bool TranslateExtensionFrame(const uint8_t* frame, uint8_t* out);
};
