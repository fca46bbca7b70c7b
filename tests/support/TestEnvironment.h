#pragma once

#include <QString>

namespace TestEnvironment {

// The source tree, for fixtures kept beside the tests.
QString sourceDir();

// A fresh private XDG_CONFIG_HOME so no test touches the user's settings.
void isolateConfig();

} // namespace TestEnvironment
