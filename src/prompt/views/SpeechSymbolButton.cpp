#include "prompt/views/SpeechSymbolButton.h"

#include "ui/ImageContainerView.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kPulseMilliseconds = 1000;
constexpr qreal kPulseLowestOpacity = 0.35;

} // namespace

SpeechSymbolButton::SpeechSymbolButton(const QString& systemName, const QColor& appColor, QWidget* parent)
    : PlainButton(parent)
    , m_appColor(appColor)
    , m_pulse(new QVariantAnimation(this))
{
    const qreal size = TextStyles::pixelSize(TextStyle::title3);
    m_symbol = new ImageContainerView(systemName, size, size, baseColor(), this);
    labelStack()->addWidget(m_symbol);

    // Down to faint and back up, on the symbol's colour.
    m_pulse->setDuration(kPulseMilliseconds);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, kPulseLowestOpacity);
    m_pulse->setEndValue(1.0);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& opacity) {
        QColor color = baseColor();
        color.setAlphaF(opacity.toReal());
        m_symbol->setColor(color);
    });
    connect(m_pulse, &QVariantAnimation::finished, this, [this] { m_symbol->setColor(baseColor()); });
}

void SpeechSymbolButton::setSystemName(const QString& systemName)
{
    m_symbol->setSystemName(systemName);
}

void SpeechSymbolButton::setActive(bool active)
{
    m_active = active;
    m_symbol->setColor(baseColor());
}

void SpeechSymbolButton::pulse(SymbolEffectOptions options)
{
    m_pulse->stop();
    m_pulse->setLoopCount(options == SymbolEffectOptions::repeating ? -1 : 1);
    m_pulse->start();
}

bool SpeechSymbolButton::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void SpeechSymbolButton::fillSlot(QWidget* slot, QWidget* view)
{
    slot->setMinimumSize(0, 0);
    slot->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

QColor SpeechSymbolButton::baseColor() const
{
    return m_active ? m_appColor : SystemColors::color(SystemColor::gray);
}
