#pragma once

// Inline autocomplete: asks the active provider for a completion of the focused field's whole text and
// holds the suggestion. QtCore only. The three notifications reach it through AutocompleteController,
// which the autocomplete view owns while it exists.

#include "aiservice/AIVendorService.h"
#include "platform/AXTypes.h"
#include "settings/Default.h"
#include "signals/ViewState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantHash>
#include <optional>

class AutocompleteViewModel : public QObject
{
    Q_OBJECT

public:
    // Absent: idle or showing a result; loading: a request runs, or the last one came back empty;
    // error: the last request failed.
    Q_PROPERTY(std::optional<ViewState> sendViewState READ sendViewState NOTIFY sendViewStateChanged)
    // The suggestion shown and inserted.
    Q_PROPERTY(QString autocompleteResponse READ autocompleteResponse NOTIFY autocompleteResponseChanged)
    // The suggestion is on the screen, at the caret of the field it was made for, which still holds the
    // text it was asked for: the only time a Tab takes it. Set by whoever shows it; false again as soon as
    // the suggestion changes or goes.
    Q_PROPERTY(bool suggestionOnShow READ suggestionOnShow NOTIFY suggestionOnShowChanged)

    explicit AutocompleteViewModel(AIVendorService* aiService, QObject* parent = nullptr);
    ~AutocompleteViewModel() override;

    std::optional<ViewState> sendViewState() const { return m_sendViewState; }
    QString autocompleteResponse() const { return m_autocompleteResponse; }
    bool suggestionOnShow() const { return m_suggestionOnShow; }
    // Only a suggestion that is ready (not the placeholder of a request) can be put on show.
    void setSuggestionOnShow(bool onShow);
    // A suggestion came back and is held: not loading, not empty.
    bool hasSuggestion() const;
    // The field the latest request was made for; null before any and once the suggestion is dismissed.
    AXUIElement requestedElement() const { return m_requestedElement; }
    // The latest request, not dismissed since, was made for this field with the text it holds now.
    bool isAskedFor(const AXUIElement& element) const;

    // The latest request while it runs; null once it has reported (nothing is left to cancel then).
    AICompletion* autocompleteTask() const { return m_autocompleteTask; }
    bool shouldWaitInsertionToFinish() const { return m_shouldWaitInsertionToFinish; }
    AIVendorService* aiService() const { return m_aiService; }

    // The three notifications, with their user info.
    void getAutocompleteSuggestion(const QVariantHash& userInfo);
    void acceptAutocompleteSuggestion();
    void cancelAutoComplete();

    void fetchAutocompleteSuggestion(const AXUIElement& element);
    QString selectedModel() const;
    void requestCompletion(const QString& model, const QList<ChatStreamRequest::Message>& messages);

    // The system message of a request: the fixed instruction and what is known of the user's activity.
    static QString systemText(const std::optional<QString>& windowTitle, const std::optional<QString>& appName);

    // False when a suggestion is held for a field whose text is no longer the text it was asked for (an
    // insertion, a paste since): it would repeat or garble what is there now. True when none is held.
    bool suggestionFitsField() const;

Q_SIGNALS:
    void sendViewStateChanged();
    void autocompleteResponseChanged();
    void suggestionOnShowChanged();

private:
    void setSendViewState(std::optional<ViewState> state);
    void setAutocompleteResponse(QString response);
    void completionReturned(const QString& text);
    void completionFailed(const ServiceError& error);
    bool fieldStillHolds(const QString& text) const;

    std::optional<ViewState> m_sendViewState;
    QString m_autocompleteResponse;
    const Default<AIProvider> m_activeAIProvider{DefaultsKeyPath::activeAIProvider};
    // Each request lives until it has reported (a cancelled one reports the empty text), then goes.
    QPointer<AICompletion> m_autocompleteTask;
    AIVendorService* const m_aiService;
    bool m_shouldWaitInsertionToFinish = false;
    bool m_suggestionOnShow = false;
    // The field and its text the latest request was made for.
    AXUIElement m_requestedElement;
    QString m_requestedText;
};
