// The library's own rules over reservations: their occurrences in a range, the test of two
// reservations against each other and of a start time against the clock.
#pragma once

#include <vector>

#include "panelkit/Reservations.h"

CTimeRect CGProgLog2CTimeRect(const CGProgLog& log);
// The occurrences of `prog` that meet `range`, whole; true when there is at least one.
bool GetInPeriodTime(const CGProg& prog, const CTimeRect& range, std::vector<CTimeRect>* out);
// 0 apart, -1 overlapping, -2 closer than the margin.
int ChkOverlapProgPair(const CGProg& a, const CGProg& b, CTimeSpan margin);
// 0 fine or weekly, 1 starts within 5 minutes, -1 past, -2 too far ahead, -3 within 3 minutes.
int ChkProgStartTime(const CGProg& prog);
