// The entry of numbers on the keypads of the Video CD window and the Video CD player: ">10"
// starts a two-digit entry whose second digit completes it; otherwise one digit is the
// number ("10/0" giving 10). The state outlives the keypad's hiding, so an entry begun
// before the keypad was hidden goes on when it shows again.
#pragma once

class CKeypadEntry {
 public:
  enum { kFirstOfTwo = 0, kSecondOfTwo = 1, kSingle = 2 };

  // `digit` 0 to 9, or -1 for ">10". The number to select, 0 while an entry goes on.
  int Press(int digit) {
    if (digit < 0) {
      m_nState = kFirstOfTwo;
      return 0;
    }
    int n = 0;
    switch (m_nState) {
      case kFirstOfTwo:
        m_nPending = digit;
        m_nState = kSecondOfTwo;
        return 0;
      case kSecondOfTwo:
        n = m_nPending % 10 * 10 + digit;
        m_nState = kSingle;
        break;
      default: n = digit == 0 ? 10 : digit; break;
    }
    m_nPending = n;
    return n;
  }
  int State() const { return m_nState; }

 private:
  int m_nState = kSingle;
  int m_nPending = 0;
};
