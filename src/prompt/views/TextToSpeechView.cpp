#include "prompt/views/TextToSpeechView.h"

#include "platform/Log.h"
#include "platform/SpeechSynthesizer.h"
#include "prompt/PromptViewModel.h"
#include "prompt/TextToSpeech.h"
#include "prompt/views/SpeechStopSubscriptions.h"

#include <QHBoxLayout>

TextToSpeechView::TextToSpeechView(AppState* appState, const QColor& appColor, QWidget* parent)
    : QWidget(parent)
    , m_button(new SpeechSymbolButton(QStringLiteral("voiceover"), appColor, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addSpacing(3);
    row->addWidget(m_button);
    row->addSpacing(3);
    connect(m_button, &QAbstractButton::clicked, this, &TextToSpeechView::tap);
    new SpeechStopSubscriptions(
        this,
        appState,
        [this] {
            Log::line(lcPrompt(), QStringLiteral("🟢 Successfully Resigned in TextToSpeechView"));
            stopSpeech();
        },
        [this] {
            Log::line(lcPrompt(), QStringLiteral("TextToSpeechView: deactivated"));
            stopSpeech();
        });
}

TextToSpeechView::~TextToSpeechView() = default;

TextToSpeechView*
TextToSpeechView::placeIn(QWidget* slot, AppState* appState, PromptViewModel* vm, const QColor& appColor)
{
    auto* view = new TextToSpeechView(appState, appColor);
    SpeechSymbolButton::fillSlot(slot, view);
    const auto bind = [view, vm] {
        view->setTextToRead(vm->promptContext());
        view->setSendViewState(vm->sendViewState());
    };
    connect(vm, &PromptViewModel::promptContextChanged, view, bind);
    connect(vm, &PromptViewModel::sendViewStateChanged, view, bind);
    bind();
    return view;
}

void TextToSpeechView::setSendViewState(const std::optional<ViewState>& state)
{
    m_button->setEnabled(!(state && state->kind() == ViewState::Kind::loading));
}

void TextToSpeechView::tap()
{
    if (m_isReading) {
        stopSpeech();
        return;
    }
    m_micSymbolEffect = SymbolEffectOptions::repeating;
    m_isReading = true;
    showState();
    // The synthesizer of this tap: a test or a new platform may have put another in place since the last.
    disconnect(m_finishedSubscription);
    m_finishedSubscription = connect(&TextToSpeech::shared().synthesizer(),
                                     &SpeechSynthesizer::didFinishSpeechUtterance,
                                     this,
                                     &TextToSpeechView::speechFinished);
    TextToSpeech::shared().speak(m_textToRead);
}

void TextToSpeechView::speechFinished()
{
    if (m_isReading)
        becomeIdle();
}

void TextToSpeechView::stopSpeech()
{
    SpeechSynthesizer& synthesizer = TextToSpeech::shared().synthesizer();
    if (synthesizer.isSpeaking())
        synthesizer.stopSpeakingAtImmediateBoundary();
    becomeIdle();
}

void TextToSpeechView::becomeIdle()
{
    m_isReading = false;
    m_micSymbolEffect = SymbolEffectOptions::nonRepeating;
    showState();
}

void TextToSpeechView::showState()
{
    if (m_shownReading == m_isReading)
        return;
    m_shownReading = m_isReading;
    m_button->setActive(m_isReading);
    m_button->pulse(m_micSymbolEffect);
}
