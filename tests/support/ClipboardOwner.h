#pragma once

#include <QtGlobal>

namespace Barrier {

// The window that holds CLIPBOARD, asked of the X server on Qt's connection (0 when nobody does). Unlike
// reading the clipboard, asking this sends its owner nothing, so it can be polled while an owner waits for
// its readers to go quiet. xcb platform only.
quint32 clipboardOwner();

} // namespace Barrier
