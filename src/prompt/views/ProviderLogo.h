#pragma once

#include "settings/AIProvider.h"

#include <QPixmap>
#include <QString>

// The provider logos "anthropic2", "ollama2", "openai2" and "gemini2": the bundle's image resource under
// that name when there is one (":/images/<name>.png" or ".svg"), else a drawn badge with the provider's
// initial.
namespace ProviderLogo {

QString assetName(AIProvider provider);
QPixmap pixmap(AIProvider provider, int size, qreal devicePixelRatio = 1.0);

} // namespace ProviderLogo
