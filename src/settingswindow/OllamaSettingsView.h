#pragma once

#include "aiservice/AIVendorService.h"
#include "settingswindow/ProviderSettingsView.h"

// The Ollama tab binds its own three settings: the server address, the key (stored, sent by no request)
// and the model.
class OllamaSettingsView : public ProviderSettingsView
{
public:
    explicit OllamaSettingsView(QWidget* parent = nullptr)
        : ProviderSettingsView(Default(DefaultsKeyPath::ollamaAPIKey),
                               Default(DefaultsKeyPath::ollamaSelectedModel),
                               AIVendorService::ollamaModels(),
                               Default(DefaultsKeyPath::ollamaServerURL),
                               parent)
    { }
};
