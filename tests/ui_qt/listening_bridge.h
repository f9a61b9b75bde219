// A screen reader's way in, for the window tests: the test program carries a platform bridge of its
// own (a static plugin), so Qt hands it every notice a window sends, as it would hand them to the
// platform's bridge to assistive technology, offscreen too. It passes them to the listener set here.
#pragma once

class QAccessibleEvent;

namespace mirevox::ui::testing {

using NoticeListener = void (*)(QAccessibleEvent*);

// The listener that hears the notices from now on; nullptr: none.
void listen_to_notices(NoticeListener listener);

}  // namespace mirevox::ui::testing
