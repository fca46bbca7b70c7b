#pragma once

// Keeps this process's widgets from ever taking X's PRIMARY selection. Qt's text views and fields take it
// whenever text is selected in them (a drag, a double click, select-all), and an application that loses
// PRIMARY drops its own selection: GTK clears the highlight, so the text the user had selected there
// before opening the panel would no longer be replaced by an insertion. Once installed, the requests Qt
// makes on its own X connection to own PRIMARY do nothing; the clipboard (CLIPBOARD) is untouched, and so
// are this process's selection owners, which use connections of their own.
// It replaces xcb_set_selection_owner for the whole process: the executable must export that symbol
// (-Wl,--export-dynamic-symbol=xcb_set_selection_owner), or Qt's platform plugin never reaches it.
namespace PrimarySelectionGuard {

// Once the application object exists; false when its X connection cannot be guarded (another Qt
// platform, or the executable does not export the replacement).
bool install();

} // namespace PrimarySelectionGuard
