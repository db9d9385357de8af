#include "internal.h"

namespace platform::kernel::detail {

class TableGuard {};

WaitPass::WaitPass() = default;
WaitPass::~WaitPass() = default;
TableGuard* WaitPass::table() { return nullptr; }

void waiter_enters() {}
void waiter_leaves() {}

}  // namespace platform::kernel::detail
