// The keypad's number entry: single digits select 1 to 10 ("10/0" is 10), ">10" starts
// a two-digit entry whose second digit completes it. The state outlives the keypad's
// hiding, so an entry begun before the keypad was hidden goes on when it shows again.
#pragma once

namespace cliptheater {

class KeypadEntry {
 public:
  enum State { FirstOfTwo = 0, SecondOfTwo = 1, Single = 2 };

  // ">10".
  void StartTwoDigits() { m_state = FirstOfTwo; }
  // Digit 0 to 9 ("10/0" is 0). The number to select, or 0 while an entry goes on.
  unsigned Digit(unsigned d) {
    switch (m_state) {
      case FirstOfTwo:
        m_pending = d;
        m_state = SecondOfTwo;
        return 0;
      case SecondOfTwo: m_state = Single; return (m_pending % 10) * 10 + d;
      case Single:
      default: return d == 0 ? 10 : d;
    }
  }
  State state() const { return m_state; }

 private:
  State m_state = Single;
  unsigned m_pending = 0;
};

}  // namespace cliptheater
