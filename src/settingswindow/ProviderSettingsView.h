#pragma once

#include "aiservice/SettingsModelItem.h"
#include "settings/Default.h"

#include <QList>
#include <QWidget>
#include <optional>

class QComboBox;
class QFormLayout;
class QLineEdit;
class SecureInputView;

// The form the four provider tabs share: an optional "Server URL" row, the key row and the model picker.
// Each edit is stored at once; the picker shows no row when the stored model is not in the list.
class ProviderSettingsView : public QWidget
{
    Q_OBJECT
public:
    ProviderSettingsView(Default<QString> apiKey,
                         Default<QString> selectedModel,
                         const QList<SettingsModelItem>& models,
                         std::optional<Default<QString>> serverURL,
                         QWidget* parent);

    SecureInputView* apiKeyInput() const { return m_apiKey; }
    QComboBox* modelPicker() const { return m_models; }
    // Null on the tabs without a server address.
    QLineEdit* serverURLField() const { return m_serverURL; }
    QFormLayout* form() const { return m_form; }

private:
    QFormLayout* m_form;
    QLineEdit* m_serverURL = nullptr;
    SecureInputView* m_apiKey;
    QComboBox* m_models;
};
