#include "settingswindow/ProviderSettingsView.h"

#include "accessibility/PasteboardTextRead.h"
#include "ui/SecureInputView.h"
#include "ui/TextFieldPaste.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

ProviderSettingsView::ProviderSettingsView(Default<QString> apiKey,
                                           Default<QString> selectedModel,
                                           const QList<SettingsModelItem>& models,
                                           std::optional<Default<QString>> serverURL,
                                           QWidget* parent)
    : QWidget(parent)
    , m_form(new QFormLayout(this))
    , m_apiKey(
          new SecureInputView(QStringLiteral("API Key"), apiKey.projectedValue(), &PasteboardTextRead::paste, this))
    , m_models(new QComboBox(this))
{
    m_form->setContentsMargins(32, 0, 32, 0);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    if (serverURL) {
        const Default<QString>::Binding binding = serverURL->projectedValue();
        m_serverURL = new QLineEdit(binding.get(), this);
        m_serverURL->setAccessibleName(tr("Server URL"));
        new TextFieldPaste(m_serverURL, &PasteboardTextRead::paste);
        connect(m_serverURL, &QLineEdit::textEdited, this, [binding](const QString& text) { binding.set(text); });
        m_form->addRow(tr("Server URL"), m_serverURL);
    }
    m_form->addRow(m_apiKey->title(), m_apiKey);

    for (const SettingsModelItem& model : models)
        m_models->addItem(model.name, model.name);
    const Default<QString>::Binding model = selectedModel.projectedValue();
    m_models->setCurrentIndex(m_models->findData(model.get()));
    m_models->setAccessibleName(tr("Selected Model"));
    connect(m_models, &QComboBox::activated, this, [this, model](int index) {
        model.set(m_models->itemData(index).toString());
    });
    m_form->addRow(tr("Selected Model"), m_models);
}
