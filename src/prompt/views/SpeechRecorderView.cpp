#include "prompt/views/SpeechRecorderView.h"

#include "platform/Log.h"
#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/SpeechAudioEngine.h"
#include "prompt/PromptViewModel.h"
#include "prompt/SpeechRecognizerViewModel.h"
#include "prompt/views/SpeechStopSubscriptions.h"

#include <QHBoxLayout>

SpeechRecorderView::SpeechRecorderView(AppState* appState,
                                       std::function<void(const QString&)> setPrompt,
                                       const QColor& appColor,
                                       QWidget* parent)
    : QWidget(parent)
    , m_setPrompt(std::move(setPrompt))
    , m_button(new SpeechSymbolButton(QStringLiteral("mic"), appColor, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &SpeechRecorderView::tap);
    new SpeechStopSubscriptions(
        this,
        appState,
        [this] {
            Log::line(lcPrompt(), QStringLiteral("🟢 Successfully Resigned in SpeechRecorderView"));
            stopDictation(false);
        },
        [this] {
            Log::line(lcPrompt(), QStringLiteral("🟢 SpeechRecorderView: deactivated"));
            stopDictation(false);
        });
}

SpeechRecorderView::~SpeechRecorderView() = default;

SpeechRecorderView*
SpeechRecorderView::placeIn(QWidget* slot, AppState* appState, PromptViewModel* vm, const QColor& appColor)
{
    auto* view = new SpeechRecorderView(
        appState, [vm](const QString& text) { vm->setPrompt(text); }, appColor);
    SpeechSymbolButton::fillSlot(slot, view);
    const auto bind = [view, vm] { view->setSendViewState(vm->sendViewState()); };
    connect(vm, &PromptViewModel::sendViewStateChanged, view, bind);
    bind();
    return view;
}

void SpeechRecorderView::setSendViewState(const std::optional<ViewState>& state)
{
    m_button->setEnabled(!(state && state->kind() == ViewState::Kind::loading));
}

void SpeechRecorderView::tap()
{
    if (!m_vm)
        return;
    if (m_isRecording) {
        stopDictation(true);
        return;
    }
    m_micSymbolEffect = SymbolEffectOptions::repeating;
    m_isRecording = true;
    showState();
    m_vm->startRecording();
}

void SpeechRecorderView::stopDictation(bool writePrompt)
{
    if (m_vm) {
        m_vm->audioEngine().stop();
        if (const std::shared_ptr<SpeechAudioBufferRecognitionRequest> request = m_vm->recognitionRequest())
            request->endAudio();
        if (const std::shared_ptr<SpeechRecognitionTask> task = m_vm->recognitionTask())
            task->cancel();
    }
    m_isRecording = false;
    if (writePrompt && m_vm && m_setPrompt)
        m_setPrompt(m_vm->recognizedText());
    m_micSymbolEffect = SymbolEffectOptions::nonRepeating;
    showState();
}

void SpeechRecorderView::showState()
{
    if (m_shownRecording == m_isRecording)
        return;
    m_shownRecording = m_isRecording;
    m_button->setSystemName(m_isRecording ? QStringLiteral("mic.and.signal.meter") : QStringLiteral("mic"));
    m_button->setActive(m_isRecording);
    m_button->pulse(m_micSymbolEffect);
}

void SpeechRecorderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_vm)
        m_vm = std::make_unique<SpeechRecognizerViewModel>();
}
