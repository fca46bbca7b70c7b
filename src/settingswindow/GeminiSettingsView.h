#pragma once

#include "aiservice/AIVendorService.h"
#include "settingswindow/ProviderSettingsView.h"

// The Gemini tab: its key and model, handed in by SettingsView.
class GeminiSettingsView : public ProviderSettingsView
{
public:
    GeminiSettingsView(Default<QString> apiKey, Default<QString> selectedModel, QWidget* parent = nullptr)
        : ProviderSettingsView(apiKey, selectedModel, AIVendorService::geminiModels(), std::nullopt, parent)
    { }
};
