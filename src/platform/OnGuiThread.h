#pragma once

// Whether the caller runs on the GUI thread: the application object's thread, or, before there is one and
// once it is gone, the thread the program started on.
bool onGuiThread();
