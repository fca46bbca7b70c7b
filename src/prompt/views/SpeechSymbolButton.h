#pragma once

#include "ui/PlainButton.h"

#include <QColor>

class ImageContainerView;
class QVariantAnimation;

// The symbol-effect options of the read-aloud and dictation symbols.
enum class SymbolEffectOptions
{
    nonRepeating,
    repeating,
};

// The plain button of the read-aloud and dictation controls: a symbol at title-3 size, in the accent colour
// while active and grey otherwise, that pulses once or until told otherwise.
class SpeechSymbolButton : public PlainButton
{
    Q_OBJECT

public:
    SpeechSymbolButton(const QString& systemName, const QColor& appColor, QWidget* parent = nullptr);

    ImageContainerView* symbol() const { return m_symbol; }
    void setSystemName(const QString& systemName);
    void setActive(bool active);
    // Plays the pulse with these options: once, or until the next call.
    void pulse(SymbolEffectOptions options);
    bool isPulsing() const;

    // Puts a read-aloud or dictation view into the empty slot the prompt view keeps for it.
    static void fillSlot(QWidget* slot, QWidget* view);

private:
    QColor baseColor() const;

    ImageContainerView* m_symbol;
    QColor m_appColor;
    bool m_active = false;
    QVariantAnimation* m_pulse;
};
