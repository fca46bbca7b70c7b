#pragma once

#include "prompt/PromptViewModel.h"

#include <QScrollArea>
#include <functional>

// The scrolling quick-action list: the keyboard target `menuField`. Return, Up, Down, Left and Right
// (also repeated) go to the key handler and count as handled; Tab goes to the selected row's "TAB"
// control when it has one and never moves the focus; every other key, Escape included, goes on to the parents.
// Its rows are all kRowHeight high. It is as tall as its rows with the padding above and below them, up to
// kMaximumHeight, worked out from the number of rows alone; it shows whole rows only, and scrolls by rows.
class QuickActionListView : public QScrollArea
{
    Q_OBJECT

public:
    using Key = PromptViewModel::KeyPress;

    // onTab runs for Tab; the list keeps the focus either way.
    QuickActionListView(std::function<void(Key)> onKey, std::function<void()> onTab, QWidget* parent = nullptr);

    static constexpr int kRowHeight = 45;
    static constexpr int kPadding = 10;
    static constexpr int kMaximumHeight = 200;

    void setRowCount(int count);
    // Rows wholly in view.
    int visibleRowCount() const;

    // Scrolls so that the row is in the middle of the visible rows, as near as whole rows allow.
    void centerOn(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int heightFor(int rows) const;
    void fitViewport();
    void snapToRow(int value);
    void scrollToCentredRow();

    int m_rowCount = 0;
    int m_centredRow = -1;
    std::function<void(Key)> m_onKey;
    std::function<void()> m_onTab;
};
