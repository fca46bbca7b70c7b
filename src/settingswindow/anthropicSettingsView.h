#pragma once

#include "aiservice/AIVendorService.h"
#include "settingswindow/ProviderSettingsView.h"

// The Anthropic tab: its key and model, handed in by SettingsView.
class anthropicSettingsView : public ProviderSettingsView
{
public:
    anthropicSettingsView(Default<QString> apiKey, Default<QString> selectedModel, QWidget* parent = nullptr)
        : ProviderSettingsView(apiKey, selectedModel, AIVendorService::anthropicModels(), std::nullopt, parent)
    { }
};
