// The title bar of the boxes of fixed size where the desktop leaves the
// decoration to the program (Wayland).
#pragma once

class QWidget;

namespace winapi {

// Whether the windows are decorated by the toolkit rather than by the
// desktop: on Wayland, Qt's own decoration draws the title bar, and it offers
// minimise and maximise on every window whatever its flags say. A box of
// fixed size that is maximised there ends the program (the compositor finds
// the box's size at odds with the maximised state), so such boxes draw a
// title bar of their own.
bool toolkitDecoratesWindows();

// Gives the box (not yet shown) a title bar of its own that looks like the
// toolkit's decoration of the main windows (its height, icon, title font and
// colours), with a close button where the box's flags ask for one, and no
// minimise or maximise: the box becomes a window without the toolkit's
// decoration, taller by the bar, and its contents move down by as much. Call it once the box has its controls or layout; a drag on the bar
// moves the box. Does nothing where the desktop decorates the windows.
void giveOwnCaption(QWidget *box);

// The height of that title bar, 0 where the desktop decorates the windows.
int ownCaptionHeight();

}  // namespace winapi
