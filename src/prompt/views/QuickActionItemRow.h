#pragma once

#include "prompt/QuickActionItem.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class ImageContainerView;
class PlainButton;
class QLabel;

// One entry of the quick-action list: icon, title, and on the selected row its trailing controls ("TAB"
// for entries that can switch the model, "Run" on the default entry, the action arrow), over a rounded
// accent background when selected.
class QuickActionItemRow : public QWidget
{
    Q_OBJECT

public:
    explicit QuickActionItemRow(std::function<void()> onTabKeyPress, QWidget* parent = nullptr);

    // Redraws the row for these values (the row keeps no state of its own).
    void setValues(const QuickActionItem& item,
                   const QString& prompt,
                   bool selected,
                   std::optional<QuickActionMenuHiearchyLevel> activeMenuHierarchyLevel,
                   const QString& frontmostApplication);
    // The colour inherited from the list: white, or gray on a disabled row while loading.
    void setForegroundColor(const QColor& color);

    const QuickActionItem& item() const { return m_item; }
    bool selected() const { return m_selected; }
    QString titleText() const;
    QColor titleColor() const;
    QColor backgroundColor() const;
    // Null when the row shows no such control.
    PlainButton* tabButton() const;
    QLabel* runLabel() const;
    ImageContainerView* actionIconView() const;
    ImageContainerView* iconView() const { return m_icon; }

    // The title a row shows for an entry.
    static QString title(const QuickActionItem& item,
                         const QString& prompt,
                         std::optional<QuickActionMenuHiearchyLevel> activeMenuHierarchyLevel,
                         const QString& frontmostApplication);

    static constexpr int kBackgroundHeight = 38;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColors();

    std::function<void()> m_onTabKeyPress;
    QuickActionItem m_item;
    bool m_selected = false;
    QColor m_foreground = Qt::white;
    ImageContainerView* m_icon;
    QLabel* m_title;
    PlainButton* m_tab;
    QWidget* m_tabGap;
    QLabel* m_run;
    ImageContainerView* m_actionIcon;
};
