#pragma once

#include <QColor>
#include <QWidget>

class ImageContainerView;
class PlainButton;
class PromptViewModel;
class QLabel;
class QLineEdit;
class RoundedRectangleBorderEffect;
class ThreeBounceAnimation;

// The prompt row of the panel, left to right: the state icon (the loading animation, the back button or
// a symbol), the prompt field, the status badge, the clear button and the dictation slot. It shows the
// view model's state and hands typing, Return, back and clear to the view model; the keyboard focus is
// the prompt view's business.
class PromptRowView : public QWidget
{
    Q_OBJECT

public:
    PromptRowView(PromptViewModel* vm, const QColor& appColor, QWidget* parent = nullptr);

    // Shows the view model's current state.
    void refresh();

    ThreeBounceAnimation* loadingIndicator() const { return m_loading; }
    PlainButton* backButton() const { return m_back; }
    ImageContainerView* stateIcon() const { return m_stateIcon; }
    QLineEdit* promptField() const { return m_promptField; }
    RoundedRectangleBorderEffect* statusBadge() const { return m_badge; }
    QLabel* statusBadgeText() const { return m_badgeText; }
    ImageContainerView* statusBadgeIcon() const { return m_badgeIcon; }
    PlainButton* clearButton() const { return m_clear; }
    QWidget* speechRecorderSlot() const { return m_speechRecorderSlot; }

    static constexpr int kHeight = 30;

private:
    void refreshStateIcon(bool loading);
    void refreshStatusBadge();

    PromptViewModel* m_vm;
    QColor m_appColor;
    ThreeBounceAnimation* m_loading;
    PlainButton* m_back;
    ImageContainerView* m_stateIcon;
    QLineEdit* m_promptField;
    RoundedRectangleBorderEffect* m_badge;
    ImageContainerView* m_badgeIcon;
    QLabel* m_badgeText;
    PlainButton* m_clear;
    QWidget* m_speechRecorderSlot;
};
