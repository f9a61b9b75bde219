// The accessibility bridge: a window's accessible items (role, label, value, rectangle, from the
// item-tree operations) as QAccessibleInterfaces under the window's own interface.
#pragma once

namespace mirevox::ui::qt {

// Installs the interface factory once per process (after the application exists).
void install_accessibility();

}  // namespace mirevox::ui::qt
