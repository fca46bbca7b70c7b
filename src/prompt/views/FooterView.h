#pragma once

#include "settings/AIProvider.h"
#include "settings/Default.h"
#include "signals/ViewState.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class PlainButton;
class QLabel;
class RoundedRectangleBorderEffect;

// The bottom strip of the prompt panel: the application the panel works for, a one-click start ("Start
// with:" the clipboard text, or "Start blank"), and the active provider's logo beside the model name.
// Hidden entirely while the application name is blank. It writes nothing back: it shows its inputs.
class FooterView : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        QString frontmostApplication;
        QImage frontmostApplicationIcon;
        QString clipbordText;
        QString promptContext;
        std::optional<ViewState> sendViewState;
    };

    FooterView(Default<AIProvider> activeAIProvider,
               std::function<QString()> activeLLMModel,
               std::function<void()> onLoadFromClipboard,
               std::function<void()> onStartBlank,
               QWidget* parent = nullptr);

    // Rebuilds from the inputs; reads the provider setting and the model name anew each time.
    void rebuild(const Inputs& inputs);

    enum class StartButton
    {
        none,
        startWithClipboard,
        startBlank,
    };
    static StartButton startButtonFor(const QString& clipbordText, const QString& promptContext);
    // The first 20 user-perceived characters, untrimmed, then " ...".
    static QString clipboardPreview(const QString& clipbordText);

    // For tests and the panel's layout.
    PlainButton* startWithButton() const { return m_startWith; }
    PlainButton* startBlankButton() const { return m_startBlank; }
    QLabel* applicationIcon() const { return m_icon; }
    QLabel* applicationName() const { return m_name; }
    QLabel* clipboardPreviewLabel() const { return m_preview; }
    QLabel* providerLogo() const { return m_logo; }
    QLabel* modelName() const { return m_model; }
    RoundedRectangleBorderEffect* providerBadge() const { return m_badge; }

    static constexpr int kSpacerHeight = 10;
    static constexpr int kSidePadding = 15;

private:
    Default<AIProvider> m_activeAIProvider;
    std::function<QString()> m_activeLLMModel;
    QWidget* m_row;
    QLabel* m_icon;
    QLabel* m_name;
    PlainButton* m_startWith;
    QLabel* m_preview;
    PlainButton* m_startBlank;
    RoundedRectangleBorderEffect* m_badge;
    QLabel* m_logo;
    QLabel* m_model;
    // What the icon and the logo were last drawn from: rebuilds come per keystroke and per streamed chunk,
    // and redrawing them would load the logo again each time.
    qint64 m_shownIconKey = 0;
    qreal m_shownIconRatio = 0;
    std::optional<AIProvider> m_shownLogoProvider;
    qreal m_shownLogoRatio = 0;
};
