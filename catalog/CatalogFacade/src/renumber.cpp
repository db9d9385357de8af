/*
 * Works out the single-row changes that bring a package's rows to 1..n. RenumberMoves gives each
 * row a proposed place, the list sorts and numbers the rows, and BuildMoves compares old places
 * with final ones. SortAndNumber has to run before BuildMoves, which reads the final numbers from
 * the same entries.
 */
#include "renumber.h"

#include <algorithm>

namespace catalogfacade {

void COrderRenumberList::Add(SHORT oldPosition, LONG proposed) {
  // One above the largest SHORT, so the row sorts behind positions up to 32767.
  if (oldPosition == 0) proposed = 32768;
  entries_.push_back({oldPosition, oldPosition, proposed});
}

int COrderRenumberList::SortAndNumber() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const RenumberEntry& a, const RenumberEntry& b) {
                     if (a.newPosition != b.newPosition) return a.newPosition < b.newPosition;
                     return a.oldPosition < b.oldPosition;
                   });
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].newPosition = static_cast<LONG>(i + 1);
  return static_cast<int>(entries_.size());
}

std::vector<std::pair<SHORT, SHORT>> COrderRenumberList::BuildMoves() {
  std::vector<std::pair<SHORT, SHORT>> moves;
  moves.reserve(entries_.size());
  COrderPairStack waiting;
  for (RenumberEntry& q : entries_) {
    if (static_cast<LONG>(q.oldPosition) == q.newPosition) continue;
    const bool held = std::any_of(entries_.begin(), entries_.end(), [&](const RenumberEntry& e) {
      return e.currentPosition == q.newPosition;
    });
    // A move whose target is held waits, and the stack gives the waiting moves back last first, so
    // places free up from the top. For {-1, 1, 2} the targets are 1, 2, 3: 2 to 3 goes out at
    // once, then 1 to 2, then -1 to 1.
    if (held) {
      waiting.Push(q.oldPosition, static_cast<SHORT>(q.newPosition));
    } else {
      moves.emplace_back(q.oldPosition, static_cast<SHORT>(q.newPosition));
      q.currentPosition = q.newPosition;
    }
  }
  SHORT from = 0, to = 0;
  while (waiting.Pop(from, to)) moves.emplace_back(from, to);
  return moves;
}

bool COrderPairStack::Pop(SHORT& first, SHORT& second) {
  if (pairs_.empty()) return false;
  first = pairs_.back().first;
  second = pairs_.back().second;
  pairs_.pop_back();
  return true;
}

bool COrderPairStack::Peek(SHORT& first, SHORT& second) const {
  if (pairs_.empty()) return false;
  first = pairs_.back().first;
  second = pairs_.back().second;
  return true;
}

std::vector<std::pair<SHORT, SHORT>> RenumberMoves(const std::vector<SHORT>& positions) {
  COrderRenumberList list;
  LONG running = 1;
  for (SHORT c : positions) list.Add(c, c > 0 ? running++ : -static_cast<LONG>(c));
  list.SortAndNumber();
  return list.BuildMoves();
}

}  // namespace catalogfacade
