#pragma once
// Whether the desktop asks applications to keep motion to a minimum (the board then skips its
// click sparkles). Linux has no single switch, so this reads the desktop's own animation
// settings from the user's configuration files: GNOME's enable-animations in the dconf user
// database, GTK's gtk-enable-animations in gtk-3.0/settings.ini and KDE's
// AnimationDurationFactor in kdeglobals. Any of them turned off means reduce motion; none
// readable means false. Asked anew on every call, nothing cached; reads only small regular
// files and never waits on a service.

namespace mavelo
{
bool reduceMotion();
} // namespace mavelo
