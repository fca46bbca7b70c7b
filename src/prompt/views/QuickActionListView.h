#pragma once

#include <QScrollArea>
#include <functional>

// The scrolling quick-action list: the keyboard target `menuField`. Return, Up, Down, Left and Right
// (also repeated) go to the key handler and count as handled; Tab stays in the list (the selected row's
// "TAB" control takes it when it has one); every other key, Escape included, goes on to the parents.
class QuickActionListView : public QScrollArea
{
    Q_OBJECT

public:
    enum class Key
    {
        returnKey,
        upArrow,
        downArrow,
        leftArrow,
        rightArrow,
    };

    explicit QuickActionListView(std::function<void(Key)> onKey, QWidget* parent = nullptr);

    // Scrolls so that the widget's centre is in the middle of the visible area.
    void centerOn(QWidget* row);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void(Key)> m_onKey;
};
