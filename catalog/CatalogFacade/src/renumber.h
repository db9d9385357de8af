// The renumbering of a package's positions: from the positions the rows hold now (with
// gaps, a mark -k for a row that is to take position k, 0 for a row that goes last) to
// 1..n, as a list of single-row changes ordered so that no change ever lands on a
// position another row of the package still holds.
#pragma once

#include <cstdint>
#include <vector>

#include <platform/types.h>

namespace catalogfacade {

// One row: its position now, where it is now during the moves, and where it goes.
struct RenumberEntry {
  SHORT oldPosition;
  LONG currentPosition;
  LONG newPosition;  // proposed first, final after SortAndNumber
};

class COrderRenumberList {
 public:
  // Adds a row; a row at 0 is proposed behind every other.
  void Add(SHORT oldPosition, LONG proposed);
  // Sorts by proposed position (ties: old position) and numbers the rows 1..n.
  int SortAndNumber();
  // The changes (from, to), in the order they are to be made.
  std::vector<std::pair<SHORT, SHORT>> BuildMoves();
  const std::vector<RenumberEntry>& entries() const { return entries_; }

 private:
  std::vector<RenumberEntry> entries_;
};

// A stack of position pairs (the renumbering's waiting moves; the package's positions
// removed from the highest down).
class COrderPairStack {
 public:
  void Push(SHORT first, SHORT second) { pairs_.emplace_back(first, second); }
  bool Pop(SHORT& first, SHORT& second);
  bool Peek(SHORT& first, SHORT& second) const;
  bool empty() const { return pairs_.empty(); }

 private:
  std::vector<std::pair<SHORT, SHORT>> pairs_;
};

// The moves that renumber rows holding `positions` (in ascending order of position):
// positive positions keep their order and close gaps, a mark -k goes before the row
// at running position k (or last), 0 goes last.
std::vector<std::pair<SHORT, SHORT>> RenumberMoves(const std::vector<SHORT>& positions);

}  // namespace catalogfacade
