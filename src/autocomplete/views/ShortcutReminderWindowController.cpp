#include "autocomplete/views/ShortcutReminderWindowController.h"

#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderView.h"

namespace {

std::unique_ptr<NonActivatingFloatingPanel> makePanel()
{
    auto panel = std::make_unique<NonActivatingFloatingPanel>(ShortcutReminderWindowController::identifier(),
                                                              QRect(0, 0, 60, 25));
    panel->setContentView(new ShortcutReminderView(QColor::fromRgb(74, 75, 79)));
    return panel;
}

} // namespace

ShortcutReminderWindowController::ShortcutReminderWindowController(QObject* parent)
    : WindowController(makePanel(), parent)
{ }

ShortcutReminderWindowController::~ShortcutReminderWindowController() = default;

ShortcutReminderView* ShortcutReminderWindowController::view() const
{
    return static_cast<ShortcutReminderView*>(window()->contentView());
}
