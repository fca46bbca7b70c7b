#pragma once

#include <QWidget>

class GlobalHotkeys;
class QTabWidget;
class QToolButton;

// The content of the Settings window: six tabs, General, Hotkeys and one per provider. The tabs are built
// with the view and show the stored values of that moment; the tab view keeps its own selection. The tabs
// are chosen from a row of buttons with the icon above the title, as a settings window's toolbar does.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    enum class Tabs
    {
        general,
        keyboardShortcuts,
        openAI,
        gemini,
        ollama,
        anthropic,
    };

    explicit SettingsView(GlobalHotkeys& hotkeys, QWidget* parent = nullptr);

    QTabWidget* tabView() const { return m_tabView; }
    // The buttons that choose the tabs, in tab order.
    const QList<QToolButton*>& tabButtons() const { return m_buttons; }
    // The tab carrying tag, as built.
    QWidget* tab(Tabs tag) const;

    // 500 by 300, or more where a tab needs it.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    // The tab icons are templates: drawn again in the palette's text colour when it changes.
    void changeEvent(QEvent* event) override;

private:
    void paintTabIcons();

    QTabWidget* m_tabView;
    QList<QToolButton*> m_buttons;
};
