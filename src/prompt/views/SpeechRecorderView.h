#pragma once

#include "prompt/views/SpeechSymbolButton.h"
#include "signals/ViewState.h"
#include "ui/SystemColors.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class PromptViewModel;
class SpeechRecognizerViewModel;

// The dictation button at the right end of the prompt row: a tap starts listening, a second tap stops and
// puts the transcription into the prompt. Listening also stops, leaving the prompt alone, when the prompt
// panel is deactivated and when any window of the application loses key status.
class SpeechRecorderView : public QWidget
{
    Q_OBJECT

public:
    // setPrompt writes the bound prompt.
    SpeechRecorderView(AppState* appState,
                       std::function<void(const QString&)> setPrompt,
                       const QColor& appColor = SystemColors::appColor(),
                       QWidget* parent = nullptr);
    ~SpeechRecorderView() override;

    // Fills the prompt row's slot with the button, bound to the model's prompt and request state.
    static SpeechRecorderView*
    placeIn(QWidget* slot, AppState* appState, PromptViewModel* vm, const QColor& appColor = SystemColors::appColor());

    // The bound request state: the button is disabled while loading.
    void setSendViewState(const std::optional<ViewState>& state);

    bool isRecording() const { return m_isRecording; }
    SymbolEffectOptions micSymbolEffect() const { return m_micSymbolEffect; }
    SpeechSymbolButton* button() const { return m_button; }
    // Made when the view is first shown.
    SpeechRecognizerViewModel* vm() const { return m_vm.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tap();
    void stopDictation(bool writePrompt);
    void showState();

    std::unique_ptr<SpeechRecognizerViewModel> m_vm;
    std::function<void(const QString&)> m_setPrompt;
    bool m_isRecording = false;
    SymbolEffectOptions m_micSymbolEffect = SymbolEffectOptions::nonRepeating;
    SpeechSymbolButton* m_button;
    bool m_shownRecording = false;
};
