#pragma once

#include "autocomplete/views/WindowController.h"

class ShortcutReminderView;

// The controller of the shortcut reminder, which builds its own panel ("shortcut-reminder") and view.
class ShortcutReminderWindowController : public WindowController
{
    Q_OBJECT

public:
    static QString identifier() { return QStringLiteral("shortcut-reminder"); }

    explicit ShortcutReminderWindowController(QObject* parent = nullptr);
    ~ShortcutReminderWindowController() override;

    ShortcutReminderView* view() const;
};
