#include "onboarding/OnboardingHotkeySelectionView.h"

#include "onboarding/OnboardingHotkeyPresetView.h"
#include "signals/GlobalHotkeys.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingHotkeySelectionView::OnboardingHotkeySelectionView(OnboardingStepBinding step,
                                                             int selectedPresetIndex,
                                                             GlobalHotkeys& hotkeys,
                                                             QWidget* parent)
    : OnboardingPage(32, parent)
    , m_step(std::move(step))
    , m_selectedPresetIndex(selectedPresetIndex)
    , m_hotkeys(hotkeys)
{
    addSymbol(QStringLiteral("command.circle"));
    addTitle(tr("Hotkey selection"));
    addDescription(
        tr("Assigning a hotkey enables you to quickly activate TavolinAI\nfor seamless access and efficiency."));
    addSpacer();

    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("presetList"));
    list->setFixedWidth(400);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const QList<OnboardingHotkeyPreset>& presets = OnboardingHotkeyPreset::presets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        auto* row = new OnboardingHotkeyPresetView(presets.at(i).items, list);
        row->setSelected(i == m_selectedPresetIndex);
        connect(row, &OnboardingHotkeyPresetView::clicked, this, [this, i] { select(int(i)); });
        stack->addWidget(row);
        m_rows.append(row);
    }
    addWidget(list);

    auto* hint = new QLabel(tr("The hotkey can be changed anytime via the settings"), this);
    hint->setFont(TextStyles::font(TextStyle::subheadline));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::color(SystemColor::gray).name()));
    addWidget(hint);
    addSpacer();

    m_next = addPrimaryButton(tr("Next"));
    connect(m_next, &QPushButton::clicked, this, &OnboardingHotkeySelectionView::applySelectedPreset);
}

void OnboardingHotkeySelectionView::select(int index)
{
    m_selectedPresetIndex = index;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setSelected(i == index);
}

void OnboardingHotkeySelectionView::applySelectedPreset()
{
    m_step.set(OnboardingStep::openAI);
    const OnboardingHotkeyCombination combination =
        OnboardingHotkeyPreset::presets().at(m_selectedPresetIndex).keyCombination;
    m_hotkeys.setBinding(HotkeyName::showFloatingPromptPanel(), combination.key, combination.modifiers);
}
