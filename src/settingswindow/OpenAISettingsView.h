#pragma once

#include "aiservice/AIVendorService.h"
#include "settingswindow/ProviderSettingsView.h"

// The OpenAI tab: its key and model, handed in by SettingsView.
class OpenAISettingsView : public ProviderSettingsView
{
public:
    OpenAISettingsView(Default<QString> apiKey, Default<QString> selectedModel, QWidget* parent = nullptr)
        : ProviderSettingsView(apiKey, selectedModel, AIVendorService::openAIModels(), std::nullopt, parent)
    { }
};
