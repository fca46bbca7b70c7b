#pragma once

#include "signals/NotificationSubscription.h"

#include <QObject>
#include <QString>

class AutocompleteViewModel;

// What the autocomplete view does besides drawing: while it exists it hands "GetAutocompleteSuggestion",
// "AcceptAutocompleteSuggestion" and "CancelAutoComplete" of the default notification center to its view
// model, and it tells what the view shows.
class AutocompleteController : public QObject
{
    Q_OBJECT

public:
    // Subscribes at once; the subscriptions end with the controller. The view model must outlive it.
    explicit AutocompleteController(AutocompleteViewModel* vm, QString defaultText, QObject* parent = nullptr);
    ~AutocompleteController() override;

    AutocompleteViewModel* vm() const { return m_vm; }
    QString defaultText() const { return m_defaultText; }

    // defaultText while a request is loading, otherwise the response (empty when idle or after an error).
    QString shownText() const;

Q_SIGNALS:
    // The shown text may have changed.
    void shownTextChanged();

private:
    AutocompleteViewModel* const m_vm;
    const QString m_defaultText;
    NotificationSubscription m_getSuggestion;
    NotificationSubscription m_cancel;
    NotificationSubscription m_accept;
};
