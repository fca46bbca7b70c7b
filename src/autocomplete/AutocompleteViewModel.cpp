#include "autocomplete/AutocompleteViewModel.h"

#include "accessibility/AXUIElementAttributes.h"
#include "accessibility/ActiveApp.h"
#include "platform/AXNames.h"
#include "platform/KeyboardHold.h"
#include "platform/Log.h"
#include "platform/Platform.h"

using Message = ChatStreamRequest::Message;

namespace {

const QString instruction = QString::fromUtf8(
    "Autocomplete the user\u2019s text seamlessly, considering context, topic, genre, and audience. Match tone, "
    "style, punctuation, and capitalization. Provide concise, relevant completions without repeating given text "
    "or adding commentary. Handle technical content, jargon, code, and scientific notation. Maintain user voice "
    "and writing style. Offer phrases or idioms when appropriate, and ensure consistency with previous details. "
    "Choose the most likely completion based on context. Filter out inappropriate content. Only respond with an "
    "empty string (\"\") if absolutely necessary.");

// The keys typed since the accepting Tab go in now, after what it inserted.
void giveKeyboardBack()
{
    if (const std::shared_ptr<KeyboardHold> hold = Platform::services().keyboardHold)
        hold->release();
}

} // namespace

AutocompleteViewModel::AutocompleteViewModel(AIVendorService* aiService, QObject* parent)
    : QObject(parent)
    , m_aiService(aiService)
{ }

AutocompleteViewModel::~AutocompleteViewModel() = default;

void AutocompleteViewModel::setSendViewState(std::optional<ViewState> state)
{
    if (m_sendViewState == state)
        return;
    setSuggestionOnShow(false);
    m_sendViewState = std::move(state);
    Q_EMIT sendViewStateChanged();
}

void AutocompleteViewModel::setAutocompleteResponse(QString response)
{
    if (m_autocompleteResponse == response)
        return;
    setSuggestionOnShow(false);
    m_autocompleteResponse = std::move(response);
    Q_EMIT autocompleteResponseChanged();
}

void AutocompleteViewModel::setSuggestionOnShow(bool onShow)
{
    onShow = onShow && hasSuggestion();
    if (m_suggestionOnShow == onShow)
        return;
    m_suggestionOnShow = onShow;
    Q_EMIT suggestionOnShowChanged();
}

bool AutocompleteViewModel::hasSuggestion() const
{
    return !m_autocompleteResponse.isEmpty() && m_sendViewState != ViewState::loading();
}

bool AutocompleteViewModel::isAskedFor(const AXUIElement& element) const
{
    return !m_requestedElement.isNull() && element == m_requestedElement && fieldStillHolds(m_requestedText);
}

QString AutocompleteViewModel::systemText(const std::optional<QString>& windowTitle,
                                          const std::optional<QString>& appName)
{
    return instruction
        + QStringLiteral("\nHere's some context about the user's activity to help.\n\nCurrent window "
                         "title: ")
        + windowTitle.value_or(QString()) + QStringLiteral("\n\nCurrent app name: ") + appName.value_or(QString())
        + QStringLiteral("\n\nPreceding text in window:") + QStringLiteral("\n");
}

void AutocompleteViewModel::getAutocompleteSuggestion(const QVariantHash& userInfo)
{
    const QVariant entry = userInfo.value(QStringLiteral("axFocused"));
    if (entry.metaType() != QMetaType::fromType<AXUIElement>())
        return;
    const AXUIElement element = entry.value<AXUIElement>();
    if (element.isNull())
        return;
    if (m_autocompleteTask)
        m_autocompleteTask->cancel();
    if (m_shouldWaitInsertionToFinish)
        return;
    fetchAutocompleteSuggestion(element);
}

void AutocompleteViewModel::fetchAutocompleteSuggestion(const AXUIElement& element)
{
    const QString value = AX::stringAttribute(element, AXNames::valueAttribute()).valueOr(QString());
    if (value.isEmpty())
        return;
    if (AX::currentLineText(element).isEmpty() && !AX::selectedTextRange(element))
        return;

    m_requestedElement = element;
    m_requestedText = value;
    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    const QList<Message> messages{
        Message{Message::Role::system, systemText(info.windowTitle, info.localizedName), {}},
        Message{Message::Role::user, value, {}},
    };
    requestCompletion(selectedModel(), messages);
}

QString AutocompleteViewModel::selectedModel() const
{
    return Default<QString>(DefaultsKeyPath::selectedModel(m_activeAIProvider.wrappedValue())).wrappedValue();
}

void AutocompleteViewModel::requestCompletion(const QString& model, const QList<ChatStreamRequest::Message>& messages)
{
    setSendViewState(ViewState::loading());

    std::unique_ptr<AICompletion> completion;
    switch (m_activeAIProvider.wrappedValue()) {
    case AIProvider::ollama:
        completion = m_aiService->ollamaComplete(model, messages);
        break;
    case AIProvider::openAI:
        completion = m_aiService->openAIComplete(model, messages);
        break;
    case AIProvider::gemini:
        completion = m_aiService->geminiComplete(model, messages);
        break;
    case AIProvider::anthropic:
        completion = m_aiService->anthropicComplete(model, messages);
        break;
    }
    // The completion reports from the event loop, exactly once; the previous one was cancelled by the
    // caller and still reports, so it is not dropped here.
    AICompletion* task = completion.release();
    task->setParent(this);
    // Only the latest request speaks: one replaced by the next, cancelled, reporting after it (its empty
    // text) would take away the suggestion the next one has brought meanwhile.
    connect(task, &AICompletion::completed, this, [this, task](const QString& text) {
        task->deleteLater();
        if (task == m_autocompleteTask)
            completionReturned(text);
    });
    connect(task, &AICompletion::failed, this, [this, task](const ServiceError& error) {
        task->deleteLater();
        if (task == m_autocompleteTask)
            completionFailed(error);
    });
    m_autocompleteTask = task;
}

void AutocompleteViewModel::completionReturned(const QString& text)
{
    // Made for a text the field no longer holds: dropped, not shown.
    if (!text.isEmpty() && !m_requestedElement.isNull() && !fieldStillHolds(m_requestedText)) {
        setAutocompleteResponse(QString());
        setSendViewState(std::nullopt);
        return;
    }
    setAutocompleteResponse(text);
    if (!text.isEmpty())
        setSendViewState(std::nullopt);
}

void AutocompleteViewModel::completionFailed(const ServiceError& error)
{
    Log::line(lcAutocomplete(), QStringLiteral("🔴 Autocomlete error: ") + error.errorDescription());
    setAutocompleteResponse(QString());
    setSendViewState(ViewState::error());
}

bool AutocompleteViewModel::fieldStillHolds(const QString& text) const
{
    return AX::stringAttribute(m_requestedElement, AXNames::valueAttribute()).valueOr(QString()) == text;
}

bool AutocompleteViewModel::suggestionFitsField() const
{
    if (m_autocompleteResponse.isEmpty() || m_sendViewState == ViewState::loading() || m_requestedElement.isNull())
        return true;
    return fieldStillHolds(m_requestedText);
}

void AutocompleteViewModel::acceptAutocompleteSuggestion()
{
    // The paste goes on in the background: a Tab that arrives meanwhile finds the suggestion on its way
    // in already.
    if (m_shouldWaitInsertionToFinish)
        return;
    m_shouldWaitInsertionToFinish = true;
    // Only the suggestion on show goes in. While a request loads the panel shows the placeholder, and a
    // suggestion still held then was made for the text before the last character.
    if (!suggestionFitsField()) {
        Log::line(lcAutocomplete(),
                  QStringLiteral("🔴 The suggestion was dropped: the text changed since it was asked for"));
        setAutocompleteResponse(QString());
        m_shouldWaitInsertionToFinish = false;
        giveKeyboardBack();
    } else if (m_suggestionOnShow) {
        const QString suggestion = m_autocompleteResponse;
        ActiveApp::insertText(suggestion, this, [this] {
            m_shouldWaitInsertionToFinish = false;
            giveKeyboardBack();
        });
        setAutocompleteResponse(QString());
    } else {
        Log::line(lcAutocomplete(), QStringLiteral("🔴 Could not instert because the `autocomlete response` is empty"));
        m_shouldWaitInsertionToFinish = false;
        giveKeyboardBack();
    }
}

void AutocompleteViewModel::cancelAutoComplete()
{
    if (m_autocompleteTask)
        m_autocompleteTask->cancel();
    // Nothing asked stands once dismissed: the same text typed again (a selection replaced by what it held)
    // asks anew.
    m_requestedElement = AXUIElement();
    m_requestedText.clear();
    setAutocompleteResponse(QString());
    setSendViewState(std::nullopt);
}
