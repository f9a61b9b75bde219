// The accessibility bridge: a window's accessible items (role, label, value, rectangle, from the
// item-tree operations) as QAccessibleInterfaces under the window's own interface.
#pragma once

namespace mirevox::ui::qt {

// Installs the interface factory once per process (after the application exists). The platform's
// bridge to assistive technology waits for start_accessibility_bridge, unless something asks
// whether assistive technology listens before.
void install_accessibility();

// Starts the platform's bridge (once a window has shown its first frame).
void start_accessibility_bridge();

}  // namespace mirevox::ui::qt
