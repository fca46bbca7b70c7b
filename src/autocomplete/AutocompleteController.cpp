#include "autocomplete/AutocompleteController.h"

#include "autocomplete/AutocompleteViewModel.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

AutocompleteController::AutocompleteController(AutocompleteViewModel* vm, QString defaultText, QObject* parent)
    : QObject(parent)
    , m_vm(vm)
    , m_defaultText(std::move(defaultText))
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_getSuggestion =
        center.observe(NotificationName::getAutocompleteSuggestion(),
                       [this](const QVariantHash& userInfo) { m_vm->getAutocompleteSuggestion(userInfo); });
    m_cancel = center.observe(NotificationName::cancelAutoComplete(),
                              [this](const QVariantHash&) { m_vm->cancelAutoComplete(); });
    m_accept = center.observe(NotificationName::acceptAutocompleteSuggestion(),
                              [this](const QVariantHash&) { m_vm->acceptAutocompleteSuggestion(); });
    connect(vm, &AutocompleteViewModel::sendViewStateChanged, this, &AutocompleteController::shownTextChanged);
    connect(vm, &AutocompleteViewModel::autocompleteResponseChanged, this, &AutocompleteController::shownTextChanged);
}

AutocompleteController::~AutocompleteController() = default;

QString AutocompleteController::shownText() const
{
    if (m_vm->sendViewState() == ViewState::loading())
        return m_defaultText;
    return m_vm->autocompleteResponse();
}
