#include "autocomplete/views/SuggestionTabGrab.h"

#include "autocomplete/AutocompleteController.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "platform/HotkeyFacility.h"
#include "platform/KeyCodes.h"
#include "platform/KeyboardHold.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QWidget>

SuggestionTabGrab::SuggestionTabGrab(QWidget* view, AutocompleteController* controller)
    : QObject(view)
    , m_view(view)
    , m_controller(controller)
{
    view->installEventFilter(this);
    connect(controller, &AutocompleteController::shownTextChanged, this, &SuggestionTabGrab::update);
    connect(controller->vm(), &AutocompleteViewModel::suggestionOnShowChanged, this, &SuggestionTabGrab::update);
}

SuggestionTabGrab::~SuggestionTabGrab()
{
    if (HotkeyFacility* hotkeys = Platform::services().hotkeys.get(); hotkeys && m_grabbed)
        hotkeys->ungrabKey(KeyCodes::tab);
}

bool SuggestionTabGrab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    return false;
}

bool SuggestionTabGrab::suggestionShown() const
{
    // The hub accepts only the suggestion on show at its field's caret: a Tab grabbed at any other time would
    // be taken from the application for nothing.
    return m_view->isVisible() && m_controller->vm()->suggestionOnShow();
}

void SuggestionTabGrab::update()
{
    const bool wanted = suggestionShown();
    // Gone without an insertion (a Tab the hub dropped, a dismissal): nothing is coming for the keys typed
    // since a taken Tab to wait for.
    if (const std::shared_ptr<KeyboardHold> hold = Platform::services().keyboardHold;
        hold && !wanted && !m_controller->vm()->shouldWaitInsertionToFinish())
        hold->release();
    HotkeyFacility* hotkeys = Platform::services().hotkeys.get();
    if (!hotkeys)
        return;
    if (wanted == m_grabbed)
        return;
    if (wanted) {
        m_grabbed = hotkeys->grabKey(KeyCodes::tab);
    } else {
        hotkeys->ungrabKey(KeyCodes::tab);
        m_grabbed = false;
    }
}
