/*
 * Holds the process-wide toolkit in one owning slot. A reference from GetToolkit stays good while
 * that toolkit lives, which after a swap depends on the caller of SetToolkit.
 */
#include "platform/ui/toolkit.h"

#include <stdexcept>

namespace veridon::ui {
namespace {

std::unique_ptr<Toolkit>& Installed() {
  // Never destroyed: windows that outlive main() may still ask for it.
  static auto* toolkit = new std::unique_ptr<Toolkit>();
  return *toolkit;
}

}  // namespace

Toolkit& GetToolkit() {
  if (!Installed()) throw std::logic_error("no window toolkit installed");
  return *Installed();
}

bool HasToolkit() { return static_cast<bool>(Installed()); }

std::unique_ptr<Toolkit> SetToolkit(std::unique_ptr<Toolkit> toolkit) {
  // Moved out first, since assigning over it would destroy the old toolkit.
  std::unique_ptr<Toolkit> previous = std::move(Installed());
  Installed() = std::move(toolkit);
  return previous;
}

void Form::ThrowNoControl(const std::string& name) const {
  throw std::logic_error("form " + Name() + " has no control " + name + " of that kind");
}

}  // namespace veridon::ui
