#pragma once

#include "autocomplete/views/OverlayContentView.h"

#include <QColor>
#include <QString>

// The prompt-panel hotkey followed by " to generate" on one line, in a strip of at least 145 by 22 that
// widens to the text. The text is worked out each time the view comes on screen, so a changed hotkey
// shows the next time.
class ShortcutReminderView : public OverlayContentView
{
    Q_OBJECT

public:
    static constexpr int kWidth = 145;
    static constexpr int kHeight = 22;
    static constexpr int kHorizontalPadding = 3;

    explicit ShortcutReminderView(QColor textForegroundColor, QWidget* parent = nullptr);
    ~ShortcutReminderView() override;

    QString content() const { return m_content; }
    QColor textForegroundColor() const { return m_textForegroundColor; }

    // The hotkey's description followed by " to generate"; " to generate" alone without a binding.
    void updateContent();

    QRegion drawnRegion() const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_content;
    const QColor m_textForegroundColor;
};
