#pragma once

#include <QString>

// The two System Events scripts the assistant sends to copy the selection and to paste, byte for
// byte as it sends them (written out here, not taken from the code, so a change to them shows).
namespace KeystrokeScripts {

inline const QString copyScript = QStringLiteral("    tell application \"System Events\"\n"
                                                 "        delay 0.1\n"
                                                 "        keystroke \"c\" using command down\n"
                                                 "        delay 0.1\n"
                                                 "    end tell");
inline const QString pasteScript = QStringLiteral("tell application \"System Events\"\n"
                                                  "    delay 0.1\n"
                                                  "    keystroke \"v\" using {command down}\n"
                                                  "    delay 0.1\n"
                                                  "end tell");

} // namespace KeystrokeScripts
