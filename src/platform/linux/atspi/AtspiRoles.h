#pragma once

#include <QString>

typedef struct _AtspiAccessible AtspiAccessible;

// The roles of the logic for AT-SPI objects.
namespace AtspiRoles {

// "AXTextArea" (multi-line text), "AXTextField" ..., else AT-SPI's own role name; empty when the
// object does not answer.
QString roleOf(AtspiAccessible* object);

} // namespace AtspiRoles
