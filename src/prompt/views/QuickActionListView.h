#pragma once

#include "prompt/PromptViewModel.h"

#include <QScrollArea>
#include <functional>

// The scrolling quick-action list: the keyboard target `menuField`. Return, Up, Down, Left and Right
// (also repeated) go to the key handler and count as handled; Tab goes to the selected row's "TAB"
// control when it has one and never moves the focus; every other key, Escape included, goes on to the parents.
class QuickActionListView : public QScrollArea
{
    Q_OBJECT

public:
    using Key = PromptViewModel::KeyPress;

    // onTab runs for Tab; the list keeps the focus either way.
    QuickActionListView(std::function<void(Key)> onKey, std::function<void()> onTab, QWidget* parent = nullptr);

    // Scrolls so that the widget's centre is in the middle of the visible area.
    void centerOn(QWidget* row);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void(Key)> m_onKey;
    std::function<void()> m_onTab;
};
