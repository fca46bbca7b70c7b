#pragma once

#include "onboarding/OnboardingHotkeyPreset.h"

#include <QWidget>

// One preset row: its key caps joined by plus signs, bordered in blue while selected and gray otherwise.
// A click anywhere on it announces clicked.
class OnboardingHotkeyPresetView : public QWidget
{
    Q_OBJECT
public:
    OnboardingHotkeyPresetView(const QList<OnboardingHotkeyPresetItem>& items, QWidget* parent);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // The border colour drawn now.
    QColor borderColor() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};
