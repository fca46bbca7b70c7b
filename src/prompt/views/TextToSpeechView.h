#pragma once

#include "prompt/views/SpeechSymbolButton.h"
#include "signals/ViewState.h"
#include "ui/SystemColors.h"

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>

class AppState;
class PromptViewModel;

// The read-aloud button at the right end of its row: a tap speaks the text, a second tap stops it. Speech also
// stops when the prompt panel is deactivated and when any window of the application loses key status. Once
// the speech has ended by itself the button is idle again, so the next tap speaks.
class TextToSpeechView : public QWidget
{
    Q_OBJECT

public:
    explicit TextToSpeechView(AppState* appState,
                              const QColor& appColor = SystemColors::appColor(),
                              QWidget* parent = nullptr);
    ~TextToSpeechView() override;

    // Fills the prompt view's slot with the button, bound to the model's context and request state.
    static TextToSpeechView*
    placeIn(QWidget* slot, AppState* appState, PromptViewModel* vm, const QColor& appColor = SystemColors::appColor());

    // The bound values: the text a tap speaks, and the request state that disables the button while loading.
    void setTextToRead(const QString& text) { m_textToRead = text; }
    void setSendViewState(const std::optional<ViewState>& state);

    bool isReading() const { return m_isReading; }
    SymbolEffectOptions micSymbolEffect() const { return m_micSymbolEffect; }
    SpeechSymbolButton* button() const { return m_button; }

private:
    void tap();
    void stopSpeech();
    void speechFinished();
    void becomeIdle();
    void showState();

    QString m_textToRead;
    bool m_isReading = false;
    SymbolEffectOptions m_micSymbolEffect = SymbolEffectOptions::nonRepeating;
    SpeechSymbolButton* m_button;
    bool m_shownReading = false;
    QMetaObject::Connection m_finishedSubscription;
};
