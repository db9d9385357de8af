/*
 * Registers "#32770" as a system class served by DefWindowProc, and gives two other functions
 * fixed, empty answers.
 */
#include "internal.h"
namespace platform::ui::detail {
void register_system_classes(State& s) {
  ClassInfo ci;
  ci.name = "#32770";
  ci.proc = DefWindowProc;
  ci.atom = 32770;
  ci.system = true;
  s.classes["#32770"] = ci;
}
std::string current_resource_module() { return {}; }
}  // namespace platform::ui::detail
namespace platform::ui {
BOOL is_dialog_message_any(MSG*) { return FALSE; }
}
