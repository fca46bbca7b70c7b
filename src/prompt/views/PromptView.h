#pragma once

#include "prompt/FocusedField.h"
#include "prompt/views/PromptRowView.h"
#include "prompt/views/QuickActionListView.h"
#include "ui/SystemColors.h"

#include <QColor>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppState;
class Divider;
class FooterView;
class ImageContainerView;
class MarkdownView;
class PlainButton;
class PromptViewModel;
class QLabel;
class QLineEdit;
class QuickActionItemRow;
class QVBoxLayout;
class RoundedRectangleBorderEffect;
class ThreeBounceAnimation;

// The whole content of the prompt panel, top to bottom: the answer (when there is context), the prompt
// row (PromptRowView), the quick-action list, and the footer. It shows the view model's state, forwards
// typing, taps and keys to the view model's operations, keeps the keyboard focus and the model's
// focusedField equal, and hands every activation change to the model.
class PromptView : public QWidget
{
    Q_OBJECT

public:
    PromptView(AppState* appState,
               PromptViewModel* vm,
               QColor appColor = SystemColors::appColor(),
               QWidget* parent = nullptr);
    ~PromptView() override;

    // The pieces, for tests and for the read-aloud and dictation views to come.
    QWidget* answerArea() const { return m_answerArea; }
    QWidget* textToSpeechSlot() const { return m_textToSpeechSlot; }
    QWidget* speechRecorderSlot() const { return m_promptRow->speechRecorderSlot(); }
    MarkdownView* markdownView() const { return m_markdown; }
    PromptRowView* promptRow() const { return m_promptRow; }
    QLineEdit* promptField() const { return m_promptRow->promptField(); }
    ThreeBounceAnimation* loadingIndicator() const { return m_promptRow->loadingIndicator(); }
    PlainButton* backButton() const { return m_promptRow->backButton(); }
    ImageContainerView* stateIcon() const { return m_promptRow->stateIcon(); }
    RoundedRectangleBorderEffect* statusBadge() const { return m_promptRow->statusBadge(); }
    QLabel* statusBadgeText() const { return m_promptRow->statusBadgeText(); }
    ImageContainerView* statusBadgeIcon() const { return m_promptRow->statusBadgeIcon(); }
    PlainButton* clearButton() const { return m_promptRow->clearButton(); }
    QWidget* quickActionList() const { return m_listArea; }
    QuickActionListView* menuField() const { return m_list; }
    QList<QuickActionItemRow*> rows() const { return m_rows; }
    FooterView* footer() const { return m_footer; }

    static constexpr int kMinimumWidth = 650;
    static constexpr int kListMaximumHeight = QuickActionListView::kMaximumHeight;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshAnswer();
    void refreshPromptRow();
    void refreshList();
    void rebuildRows(const QList<QUuid>& ids);
    void pressSelectedRowTab();
    void refreshFooter();
    void applyFocusFromModel();
    void focusChanged(QWidget* now);
    bool isLoading() const;

    AppState* m_appState;
    PromptViewModel* m_vm;
    bool m_applyingFocus = false;

    QWidget* m_answerArea;
    QWidget* m_textToSpeechSlot;
    MarkdownView* m_markdown;
    PromptRowView* m_promptRow;
    QWidget* m_listArea;
    QuickActionListView* m_list;
    QWidget* m_rowsContainer;
    QVBoxLayout* m_rowsLayout;
    QList<QuickActionItemRow*> m_rows;
    QList<QUuid> m_rowIds;
    std::optional<QUuid> m_shownSelection;
    FooterView* m_footer;
};
